# moc and rcc only where Qt is: the targets holding Q_OBJECT classes or resources call this,
# so the Qt-free core, the batch program and the tests are built without them.
function(tesmera_qt_target target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

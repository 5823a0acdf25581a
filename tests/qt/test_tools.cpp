// pelmo and sorvek as processes, the way the main program starts them: arguments, exit codes,
// and pelmo's watch on the busy marker in a private TEMP.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/version.h"
#include "qt_test_support.h"

namespace tesmera {
namespace {

[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QCoreApplication>("test_tools");

QString tool(const char* name) { return QStringLiteral(TESMERA_BIN_DIR "/") + QString::fromUtf8(name); }

struct Result {
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs a tool to its end (at most 20 s) with TEMP set to `temp`.
Result run(const char* name, const QStringList& args, const QString& temp = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!temp.isEmpty()) env.insert(QStringLiteral("TEMP"), temp);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(tool(name), args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString suite_version() {
  return QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

TEST(SorvekTest, TheMainProgramsArgumentsMatch) {
  const Result r = run("sorvek", {QStringLiteral("Tesmera(kanvo)"), suite_version()});
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.count(u'\n'), 1);
  EXPECT_TRUE(r.out.endsWith(u'\n'));
  EXPECT_TRUE(r.out.contains(QStringLiteral("Tesmera(kanvo)")));
}

TEST(SorvekTest, OtherVersionOrProductDoesNotMatch) {
  const QString other_minor = QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor + 1);
  const QString other_major = QStringLiteral("%1.%2").arg(kVersionMajor + 1).arg(kVersionMinor);
  for (const QStringList& args :
       {QStringList{QStringLiteral("Tesmera(kanvo)"), other_minor},
        QStringList{QStringLiteral("Tesmera(kanvo)"), other_major},
        QStringList{QStringLiteral("Other(kanvo)"), suite_version()}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result r = run("sorvek", args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.count(u'\n'), 1);
  }
}

TEST(SorvekTest, MalformedArgumentsAreRefused) {
  const std::vector<QStringList> cases{
      {},
      {QStringLiteral("Tesmera(kanvo)")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("1.0"), QStringLiteral("extra")},
      {QStringLiteral("Tesmera"), QStringLiteral("1.0")},
      {QStringLiteral("Tesmera()"), QStringLiteral("1.0")},
      {QStringLiteral("(kanvo)"), QStringLiteral("1.0")},
      {QStringLiteral("Tesmera(kanvo"), QStringLiteral("1.0")},
      {QStringLiteral("Tesmera(ka nvo)"), QStringLiteral("1.0")},
      {QStringLiteral("Tesmera(kanvo)x"), QStringLiteral("1.0")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("1")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("1.")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral(".0")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("1.0.0")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("a.b")},
      {QStringLiteral("Tesmera(kanvo)"), QStringLiteral("-1.0")},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result r = run("sorvek", args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count(u'\n'), 1);
  }
}

TEST(PelmoTest, ExitsAtOnceWhenTheMarkerIsAbsent) {
  QTemporaryDir temp;
  const Result r = run("pelmo", {QStringLiteral("$$$_kanvo"), QStringLiteral("3500"),
                                 QStringLiteral("6500"), QStringLiteral("0")},
                       temp.path());
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
}

TEST(PelmoTest, StaysWhileTheMarkerExistsAndEndsWhenItGoes) {
  QTemporaryDir temp;
  const QString marker = temp.filePath(QStringLiteral("$$$_kanvo"));
  { QFile f(marker); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TEMP"), temp.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(tool("pelmo"), {QStringLiteral("$$$_kanvo"), QStringLiteral("3500"),
                          QStringLiteral("6500"), QStringLiteral("0")});
  ASSERT_TRUE(p.waitForStarted());
  // Still there while the marker stands (several polls' worth).
  EXPECT_FALSE(p.waitForFinished(600));
  ASSERT_TRUE(QFile::remove(marker));
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

TEST(PelmoTest, PositiveModeIsATimeLimit) {
  QTemporaryDir temp;
  { QFile f(temp.filePath(QStringLiteral("busy"))); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  const Result r = run("pelmo", {QStringLiteral("busy"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("1")},
                       temp.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("busy"))));  // never touches it
}

TEST(PelmoTest, NameMustBeBareAndNumbersWellFormed) {
  QTemporaryDir temp;
  // Something at every tried path, so a wrongly accepted name would keep pelmo running.
  { QFile f(temp.filePath(QStringLiteral("m"))); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  const QString sub = temp.path() + QStringLiteral("/m");
  const std::vector<QStringList> cases{
      {},
      {QStringLiteral("m"), QStringLiteral("1"), QStringLiteral("2")},
      {QStringLiteral("."), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")},
      {QStringLiteral(".."), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")},
      {QStringLiteral(""), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")},
      {QStringLiteral("a/m"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")},
      {sub, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")},
      {QStringLiteral("m"), QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("0")},
      {QStringLiteral("m"), QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("0")},
      {QStringLiteral("m"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("-1")},
      {QStringLiteral("m"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("fast")},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result r = run("pelmo", args, temp.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("pelmo")));
  }
}

TEST(PelmoTest, HelpSaysWhatModeMeans) {
  const Result r = run("pelmo", {QStringLiteral("--help")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("モード")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("時間制限")));
}

}  // namespace
}  // namespace tesmera

// pelmo and sorvek as processes, the way the main program starts them: arguments, exit codes,
// and pelmo's watch on the busy marker in a private TEMP.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion_path.h"
#include "app/starter_identity.h"
#include "core/version.h"
#include "qt_test_support.h"

namespace tesmera {
namespace {

// Starts pelmo and sorvek as child processes, judges them by exit code and output, and then checks
// companion_path() against folders built on the spot. Tests that need only the final outcome call
// run(), which takes its environment from tool_environment() and returns a Result. Tests that must
// act while pelmo runs hold a QProcess of their own and ask window_coming_up() when to act. The
// lookup tests are driven by a table whose rows plant files under a fresh prefix. The pointer here
// exists so that its initializer runs before main() and registers the application object.
[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QCoreApplication>("test_tools");

// TESMERA_BIN_DIR has to be a string literal, since it is joined with "/" at compile time.
QString tool(const char* name) { return QStringLiteral(TESMERA_BIN_DIR "/") + QString::fromUtf8(name); }

struct Result {
  // Stays -1 when there is no exit code to report, after a timeout, a failed start or a crash. The
  // tests expect 0, 1 or 2, so such a run fails the comparison.
  int exit_code = -1;
  QString out;
  QString err;
};

// The environment a tool runs in: TEMP set to `temp` (when given), offscreen, the locale
// `locale` (C.UTF-8 unless told: the tools then speak Japanese whatever the machine's locale),
// and the starter variable as given (nothing: not set at all).
QProcessEnvironment tool_environment(const QString& temp, const std::optional<QString>& starter,
                                     const QString& locale = QStringLiteral("C.UTF-8")) {
  // Starts from the test's own environment, so whatever is not overridden below reaches the tool
  // unchanged.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // LC_ALL outranks LANG and the other LC_ variables, so a non-empty value here settles the
  // language.
  env.insert(QStringLiteral("LC_ALL"), locale);
  // An empty `temp` leaves the inherited TEMP in place; tests that use a marker pass a folder of
  // their own.
  if (!temp.isEmpty()) env.insert(QStringLiteral("TEMP"), temp);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Removed first, so that std::nullopt means absent even if the tests were themselves started
  // with the variable set. An empty QString is a different case: it is inserted, and the variable
  // is then set but empty.
  env.remove(QString::fromLatin1(kStarterVariable));
  if (starter) env.insert(QString::fromLatin1(kStarterVariable), *starter);
  return env;
}

// Runs a tool to its end (at most 20 s) with TEMP set to `temp`.
Result run(const char* name, const QStringList& args, const QString& temp = {},
           const std::optional<QString>& starter = std::nullopt,
           const QString& locale = QStringLiteral("C.UTF-8")) {
  QProcess p;
  p.setProcessEnvironment(tool_environment(temp, starter, locale));
  p.start(tool(name), args);
  // waitForFinished() is also false when the program could not be started, so a missing binary
  // ends here too. The second wait lets the killed child be collected before `p` is destroyed.
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  // exitCode() means something only after a normal exit, so a crash is turned into -1. Both
  // streams are decoded as UTF-8 because the tools may print Japanese.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// pelmo's arguments as the main program gives them.
const QStringList kIndicatorArguments{QStringLiteral("$$$_kanvo"), QStringLiteral("3500"),
                                      QStringLiteral("6500"), QStringLiteral("0")};

// Whether pelmo has passed its first look at the marker and its starter and is putting up its
// window: only then does it load the platform plugin.
bool window_coming_up(qint64 pid) {
  // Lists the files mapped into the process, where a plugin appears once it is loaded. If the
  // process has already gone there is nothing to read and the answer is false.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // Matches the platform name that tool_environment() puts into QT_QPA_PLATFORM; the two have to
    // be changed together.
    if (line.find("qoffscreen") != std::string::npos) return true;
  }
  return false;
}

QString suite_version() {
  // Major and minor only, so major 1 and minor 0 give "1.0".
  return QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

TEST(SorvekTest, TheMainProgramsArgumentsMatch) {
  const Result r = run("sorvek", {QStringLiteral("Tesmera(kanvo)"), suite_version()});
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  // One newline in all, and that one at the end, means exactly one complete line.
  EXPECT_EQ(r.out.count(u'\n'), 1);
  EXPECT_TRUE(r.out.endsWith(u'\n'));
  EXPECT_TRUE(r.out.contains(QStringLiteral("Tesmera(kanvo)")));
}

TEST(SorvekTest, OtherVersionOrProductDoesNotMatch) {
  // Derived from the suite's own numbers, so they differ from it at every release: for 1.4 they
  // are 1.5 and 2.4.
  const QString other_minor = QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor + 1);
  const QString other_major = QStringLiteral("%1.%2").arg(kVersionMajor + 1).arg(kVersionMinor);
  for (const QStringList& args :
       {QStringList{QStringLiteral("Tesmera(kanvo)"), other_minor},
        QStringList{QStringLiteral("Tesmera(kanvo)"), other_major},
        QStringList{QStringLiteral("Other(kanvo)"), suite_version()}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const Result r = run("sorvek", args);
    // A mismatch is an ordinary answer: exit 1 with one line on standard output. Malformed
    // arguments give 2 and write to standard error.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.count(u'\n'), 1);
  }
}

TEST(SorvekTest, MalformedArgumentsAreRefused) {
  // The rows break the number of arguments, the form name(word), or the form digits.digits.
  // Expecting 2 and not 1 shows that they are refused for their form before any comparison with
  // the suite.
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
  // The new folder is empty, so there is no marker. A pelmo that kept running would reach the 20 s
  // limit of run() and give -1 here.
  QTemporaryDir temp;
  const Result r = run("pelmo", {QStringLiteral("$$$_kanvo"), QStringLiteral("3500"),
                                 QStringLiteral("6500"), QStringLiteral("0")},
                       temp.path());
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
}

TEST(PelmoTest, EndsWhenTheMarkerGoes) {
  QTemporaryDir temp;
  // The block below creates the marker as an empty file and closes it again before pelmo starts.
  const QString marker = temp.filePath(QStringLiteral("$$$_kanvo"));
  { QFile f(marker); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  QProcess p;
  p.setProcessEnvironment(tool_environment(temp.path(), std::nullopt));
  p.start(tool("pelmo"), kIndicatorArguments);
  ASSERT_TRUE(p.waitForStarted());
  // Without this wait the marker could be gone before pelmo's first look, and the test would only
  // repeat the case of the absent marker.
  ASSERT_TRUE(testing::wait_until([&] { return window_coming_up(p.processId()); }, 20000));
  ASSERT_TRUE(QFile::remove(marker));
  // If this fails the test returns at once, and the destructor of `p` kills the process.
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

// The program that started pelmo is killed and leaves the marker behind: pelmo ends all the same.
TEST(PelmoTest, EndsWhenItsStarterIsKilledThoughTheMarkerStays) {
  QTemporaryDir temp;
  const QString marker = temp.filePath(QStringLiteral("$$$_kanvo"));
  { QFile f(marker); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  QProcess starter;  // stands for the main program: runs until it is killed
  // 600 s is far beyond the waits below, which come to 40 s at most after the start, so the sleep
  // does not end by itself.
  starter.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
  ASSERT_TRUE(starter.waitForStarted());
  // The identity is the pid together with the start time, which tells this process from a later
  // one that gets the same pid.
  const std::optional<ProcessIdentity> identity =
      running_process(static_cast<pid_t>(starter.processId()));
  ASSERT_TRUE(identity.has_value());

  QProcess pelmo;
  // pelmo's real parent is this test, yet it is told to watch the sleep. So the variable, and not
  // parentage, decides whom it watches.
  pelmo.setProcessEnvironment(
      tool_environment(temp.path(), QString::fromStdString(identity_text(*identity))));
  pelmo.start(tool("pelmo"), kIndicatorArguments);
  ASSERT_TRUE(pelmo.waitForStarted());
  ASSERT_TRUE(testing::wait_until([&] { return window_coming_up(pelmo.processId()); }, 20000));
  // With the marker there and the starter alive, pelmo has no reason to end yet; an exit seen
  // later is then due to the kill.
  EXPECT_EQ(pelmo.state(), QProcess::Running);

  // SIGKILL cannot be caught, so the starter gets no chance to tidy up.
  ASSERT_EQ(::kill(static_cast<pid_t>(starter.processId()), SIGKILL), 0);
  // This also collects the child. Until then a killed process keeps its entry in /proc as a
  // zombie.
  EXPECT_TRUE(starter.waitForFinished(10000));
  // Kept in a variable and asserted only further down, so that a pelmo that is still running is
  // killed and collected before the test returns.
  const bool ended = pelmo.waitForFinished(10000);
  if (!ended) {
    pelmo.kill();
    pelmo.waitForFinished();
  }
  ASSERT_TRUE(ended) << "pelmo outlived its starter";
  EXPECT_EQ(pelmo.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(pelmo.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(marker));  // pelmo never touches the marker
}

// With the marker standing and a one-second time limit, pelmo runs into the limit (exit 1)
// unless its starter is gone (exit 0 at once). A variable it cannot read is as if absent.
TEST(PelmoTest, WatchesItsStarterOnlyWhenNamed) {
  QProcess ended;  // a starter that has run and ended
  ended.start(QStringLiteral("/bin/true"), {});
  ASSERT_TRUE(ended.waitForStarted());
  // Has to be read before waitForFinished(): once the child is collected its pid is free and may
  // pass to another process.
  const std::optional<ProcessIdentity> gone = running_process(static_cast<pid_t>(ended.processId()));
  ASSERT_TRUE(ended.waitForFinished(10000));
  // The test process serves as the living starter, since it waits in run() for as long as pelmo
  // runs.
  const std::optional<ProcessIdentity> self = running_process(::getpid());
  ASSERT_TRUE(self.has_value());
  // A check by pid alone would find a living process here and run into the limit with 1; the start
  // time, one higher, makes the expected code 0.
  const ProcessIdentity reused{self->pid, self->start_time + 1};  // our pid, another start

  struct Case {
    const char* name;
    std::optional<QString> starter;
    int exit_code;
  };
  std::vector<Case> cases{
      {"no starter named", std::nullopt, 1},
      {"starter running", QString::fromStdString(identity_text(*self)), 1},
      {"starter's pid now another process's", QString::fromStdString(identity_text(reused)), 0},
      {"ill-formed variable", QStringLiteral("not a process"), 1},
      {"empty variable", QString(), 1},
  };
  // A very short run may end before its entry can be read; then there is nothing to check.
  if (gone) cases.push_back({"starter ended", QString::fromStdString(identity_text(*gone)), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no marker is carried over from the one before.
    QTemporaryDir temp;
    { QFile f(temp.filePath(QStringLiteral("busy"))); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    const Result r = run("pelmo", {QStringLiteral("busy"), QStringLiteral("0"), QStringLiteral("0"),
                                   QStringLiteral("1")},
                         temp.path(), c.starter);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("busy"))));
  }
}

TEST(PelmoTest, PositiveModeIsATimeLimit) {
  QTemporaryDir temp;
  { QFile f(temp.filePath(QStringLiteral("busy"))); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  const Result r = run("pelmo", {QStringLiteral("busy"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("1")},
                       temp.path());
  // The code tells the two endings apart: 1 when the time limit is reached, 0 when the marker
  // goes.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("busy"))));  // never touches it
}

TEST(PelmoTest, NameMustBeBareAndNumbersWellFormed) {
  QTemporaryDir temp;
  // Something at every tried path, so a wrongly accepted name would keep pelmo running.
  { QFile f(temp.filePath(QStringLiteral("m"))); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  // An absolute path to a file that does exist, so only its form can be the reason for refusing
  // it.
  const QString sub = temp.path() + QStringLiteral("/m");
  // Joined to TEMP, the names ".", ".." and "" lead to existing folders, so a mere check for
  // existence would let them through. The numbers must be whole and the mode not negative: x, 2.5,
  // -1 and fast are refused.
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
    // 2 is distinct from 0 for an absent marker and from 1 for the time limit, so a name that was
    // accepted after all cannot pass.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("pelmo")));
  }
}

TEST(PelmoTest, HelpSaysWhatModeMeans) {
  // run() sets C.UTF-8 by default, hence the Japanese words expected below.
  const Result r = run("pelmo", {QStringLiteral("--help")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("モード")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("時間制限")));
}

// Used as the test for English output. Half of a surrogate pair is above 0x80 too, so characters
// beyond the basic plane count as not ASCII; an empty text counts as ASCII.
bool is_ascii(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

// The tools speak the locale's language: English for another language than Japanese, Japanese
// for a Japanese locale, C and none; the exit codes the same in every one.
TEST(ToolLanguage, SorvekAndPelmoFollowTheLocale) {
  const QString version = suite_version();
  struct Case {
    const char* locale;
    bool english;
  };
  for (const Case& c : {Case{"en_US.UTF-8", true}, Case{"de_DE.UTF-8", true},
                        Case{"ja_JP.UTF-8", false}, Case{"C", false}, Case{"", false}}) {
    SCOPED_TRACE(c.locale);
    const QString locale = QString::fromLatin1(c.locale);
    const Result match =
        run("sorvek", {QStringLiteral("Tesmera(kanvo)"), version}, {}, std::nullopt, locale);
    EXPECT_EQ(match.exit_code, 0);
    const QString expected = c.english
                                 ? QStringLiteral("Tesmera(kanvo) %1: matches the suite's version %1.\n")
                                 : QStringLiteral("Tesmera(kanvo) %1: スイートの版 %1 と一致します。\n");
    // arg() replaces both places of %1 with the one version: for 1.0 the English line ends in
    // "1.0: matches the suite's version 1.0."
    EXPECT_EQ(match.out, expected.arg(version));
    const Result other =
        run("sorvek", {QStringLiteral("Other(kanvo)"), version}, {}, std::nullopt, locale);
    EXPECT_EQ(other.exit_code, 1);
    EXPECT_EQ(is_ascii(other.out), c.english) << other.out.toStdString();
    // The loop variable hides the function tool() within this loop; run() still calls the
    // function.
    for (const char* tool : {"sorvek", "pelmo"}) {
      SCOPED_TRACE(tool);
      const Result help = run(tool, {QStringLiteral("--help")}, {}, std::nullopt, locale);
      EXPECT_EQ(help.exit_code, 0);
      EXPECT_EQ(is_ascii(help.out), c.english) << help.out.toStdString();
      EXPECT_TRUE(help.out.startsWith(c.english ? QStringLiteral("Usage: ")
                                                : QStringLiteral("使い方: ")));
      // No arguments at all is a usage error, so the text is read from standard error, whereas
      // --help writes to standard output.
      const Result usage = run(tool, {}, {}, std::nullopt, locale);
      EXPECT_EQ(usage.exit_code, 2);
      EXPECT_EQ(is_ascii(usage.err), c.english);
    }
  }
}

namespace fs = std::filesystem;

void make_file(const fs::path& path, fs::perms perms) {
  fs::create_directories(path.parent_path());
  { std::ofstream(path) << "#!/bin/sh\n"; }
  // Set after the stream is closed and in place of the old permissions, so the umask has no say in
  // the result.
  fs::permissions(path, perms);
}

constexpr fs::perms kExecutable = fs::perms::owner_all;
// A regular file that lacks only the execute bit, so that this bit alone decides the row.
constexpr fs::perms kNotExecutable = fs::perms::owner_read | fs::perms::owner_write;

struct LookupCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything; the prefix
  // reaches them as the argument.
  void (*plant)(const fs::path& prefix);  ///< the program is always prefix/bin/tesmera
  const char* companion;
  const char* expected;  ///< relative to prefix; nullptr: not found
};

fs::path installed(const fs::path& prefix, const char* name) {
  // The folder has to be relative to bin/, because operator/ drops everything to the left of an
  // absolute path.
  return prefix / "bin" / installed_companion_folder() / name;
}

// If the companion folder exists, only that folder counts; bin/ is used when there is none. The
// row "installed without it" creates just the folder, as the parent of an invented name, and
// expects nothing although bin/pelmo is there. In the row with "../pelmo" the file exists at that
// path and is refused all the same.
const LookupCase kLookupCases[] = {
    {"build tree: beside the program",
     [](const fs::path& p) { make_file(p / "bin/pelmo", kExecutable); }, "pelmo", "bin/pelmo"},
    {"installed: in the companion folder",
     [](const fs::path& p) { make_file(installed(p, "pelmo"), kExecutable); }, "pelmo",
     "libexec/tesmera/pelmo"},
    {"installed: another package's program of that name in bin/ is not taken",
     [](const fs::path& p) {
       make_file(p / "bin/sorvek", kExecutable);
       make_file(installed(p, "sorvek"), kExecutable);
     },
     "sorvek", "libexec/tesmera/sorvek"},
    {"installed without it: bin/ is not tried",
     [](const fs::path& p) {
       fs::create_directories(installed(p, "x").parent_path());
       make_file(p / "bin/pelmo", kExecutable);
     },
     "pelmo", nullptr},
    {"not executable", [](const fs::path& p) { make_file(p / "bin/pelmo", kNotExecutable); },
     "pelmo", nullptr},
    {"a folder of that name", [](const fs::path& p) { fs::create_directories(p / "bin/pelmo"); },
     "pelmo", nullptr},
    {"absent", [](const fs::path&) {}, "pelmo", nullptr},
    {"a path, not a name", [](const fs::path& p) { make_file(p / "pelmo", kExecutable); },
     "../pelmo", nullptr},
    {"empty name", [](const fs::path&) {}, "", nullptr},
    {"the folder itself", [](const fs::path&) {}, ".", nullptr},
};

TEST(CompanionPath, FoundInTheCompanionFolderOrBesideTheProgram) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    const fs::path prefix = temp.path().toStdString();
    // Comes before the row's own files, so bin/ already exists when a path leads through it.
    make_file(prefix / "bin/tesmera", kExecutable);
    c.plant(prefix);
    const std::optional<fs::path> found = companion_path(prefix / "bin", c.companion);
    // Stops on a disagreement, so inside the block below both `found` and c.expected are set.
    ASSERT_EQ(found.has_value(), c.expected != nullptr) << (found ? found->string() : "");
    if (found) {
      // Compares the files and not the spelling, since the path found may still contain "..".
      EXPECT_TRUE(fs::equivalent(*found, prefix / c.expected)) << found->string();
      EXPECT_TRUE(found->is_absolute());
    }
  }
}

// Never from the current folder: a relative program folder finds nothing, even where the current
// folder holds the companion.
TEST(CompanionPath, NeverFromTheCurrentFolder) {
  QTemporaryDir temp;
  const fs::path here = temp.path().toStdString();
  // Placed so that the relative path bin/pelmo would succeed once `here` is the current folder.
  make_file(here / "bin/pelmo", kExecutable);
  const fs::path previous = fs::current_path();
  fs::current_path(here);
  const std::optional<fs::path> found = companion_path("bin", "pelmo");
  // The current folder belongs to the whole process, so it is restored before the check and before
  // `temp` deletes the folder.
  fs::current_path(previous);
  EXPECT_FALSE(found.has_value());
}

// The programs of this build lie beside the tests' programs, and are found there.
TEST(CompanionPath, ThisBuildsCompanionsAreFound) {
  for (const char* name : {"pelmo", "sorvek"}) {
    SCOPED_TRACE(name);
    // TESMERA_BIN_DIR has to be absolute for this, as a relative program folder finds nothing.
    const std::optional<fs::path> found = companion_path(TESMERA_BIN_DIR, name);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, fs::path(TESMERA_BIN_DIR) / name));
  }
}

}  // namespace
}  // namespace tesmera

// The environment the word processor of a saved report is started with: Russian messages whatever the
// machine's locale, every other category of the locale as it was, and the workstation's own environment
// and C library locale left alone. The Russian locale is the install step's.
#include <QtTest>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "external_programs.h"
#include "ui/windows/print/document_opener.h"

using namespace veltrum::ui;
namespace fs = std::filesystem;

// Lets a test data column hold a whole environment.
Q_DECLARE_METATYPE(QProcessEnvironment)

namespace {

// LC_MESSAGES is in the list with the others but skipped in the comparison, being the one category
// that is meant to change.
constexpr const char* kCategories[] = {"LC_CTYPE",    "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",
                                       "LC_MONETARY", "LC_PAPER",   "LC_MEASUREMENT", "LC_MESSAGES"};

// The locale a program started with `env` takes for `category`, by the C library's order.
QString Effective(const QProcessEnvironment& env, const QString& category) {
  // The first variable that is not empty wins. With LC_ALL=C.UTF-8 and LC_CTYPE=de_DE.UTF-8 the
  // answer for LC_CTYPE is C.UTF-8; an LC_ALL set to nothing is passed over. An empty result means
  // that no variable decides.
  for (const QString& name : {QStringLiteral("LC_ALL"), category, QStringLiteral("LANG")})
    if (const QString v = env.value(name); !v.isEmpty()) return v;
  return {};
}

// HOME is in each environment built here, as a variable unrelated to the locale that must come
// through unchanged.
QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
  QProcessEnvironment env;
  env.insert(QStringLiteral("HOME"), QStringLiteral("/home/staff"));
  for (const auto& [name, value] : vars) env.insert(QLatin1String(name), QLatin1String(value));
  return env;
}

}  // namespace

class DocumentOpenerTest : public QObject {
  Q_OBJECT

 private slots:
  void russianMessagesOnly_data() {
    QTest::addColumn<QProcessEnvironment>("own");
    QTest::newRow("the machine's C.UTF-8 by LANG") << Env({{"LANG", "C.UTF-8"}});
    // LC_ALL outranks LC_MESSAGES, so Russian messages cannot take effect while it stands; yet the
    // other categories must still come out as C.UTF-8, not as the de_DE of LC_CTYPE.
    QTest::newRow("LC_ALL over the categories") << Env(
        {{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}, {"LC_CTYPE", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}});
    // LANGUAGE matters beside LC_MESSAGES because gettext looks at it first when it picks a
    // translation.
    QTest::newRow("English messages and a language list") << Env(
        {{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANGUAGE", "en_US:en"}});
    QTest::newRow("an empty LC_ALL") << Env({{"LC_ALL", ""}, {"LANG", "C.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}});
    // The other categories must stay undecided here, so the child may not get a LANG or LC_ALL of
    // its own.
    QTest::newRow("no locale at all") << Env({});
  }
  void russianMessagesOnly() {
    QFETCH(QProcessEnvironment, own);
    const QProcessEnvironment child = RussianProgramEnvironment(own);
    QCOMPARE(Effective(child, QStringLiteral("LC_MESSAGES")), QStringLiteral("ru_RU.UTF-8"));
    QCOMPARE(child.value(QStringLiteral("LANGUAGE")), QStringLiteral("ru"));
    // Compares the locale in effect, not the variables, so the values may move from one variable
    // to another.
    for (const char* c : kCategories)
      if (QLatin1String(c) != QLatin1String("LC_MESSAGES"))
        QCOMPARE(Effective(child, QLatin1String(c)), Effective(own, QLatin1String(c)));
    QCOMPARE(child.value(QStringLiteral("HOME")), QStringLiteral("/home/staff"));
  }

  // xdg-open, as the desktop has it, is given the file with the Russian messages; the workstation's own
  // environment and locale are as they were.
  void launcherGetsTheRussianEnvironment() {
    QVERIFY2(RussianLocaleInstalled(), "the C library's locale ru_RU.UTF-8 is not generated (scripts/install-deps.sh)");
    veltrum::ui::testing::Scratch s;
    const QString bin = s.File(QStringLiteral("bin")), seen = s.File(QStringLiteral("seen.txt"));
    const QString file = s.File(QStringLiteral("№1 ПЕТРОВ 14.12.2026 макет.rtf"));
    { std::ofstream(file.toStdString()) << "{\\rtf1 x}"; }
    QVERIFY(QDir().mkpath(bin));
    // Writes an executable shell script into `bin`, which stands first in PATH during the call and
    // so hides the desktop's own program of that name.
    const auto script = [&](const char* name, const std::string& body) {
      const std::string f = (bin + QLatin1Char('/') + QLatin1String(name)).toStdString();
      std::ofstream(f) << "#!/bin/sh\n" << body << "\n";
      fs::permissions(f, fs::perms::owner_all);
    };
    script("xdg-mime", "echo libreoffice-writer.desktop");
    // Writes the argument on the first line and the environment after it. The output goes to a
    // .part file that is then renamed, so the wait below cannot find a half-written file.
    script("xdg-open", "{ printf '%s\\n' \"$1\"; env; } > '" + seen.toStdString() + ".part' && mv '" +
                           seen.toStdString() + ".part' '" + seen.toStdString() + "'");
    const QByteArray path = qgetenv("PATH"), all = qgetenv("LC_ALL");
    // The old PATH stays behind `bin`, as the scripts need `env` and `mv`.
    qputenv("PATH", bin.toUtf8() + ":" + path);
    qputenv("LC_ALL", "C.UTF-8");
    // With a null locale setlocale just reports the current one; the text is copied because a
    // later call may overwrite it.
    const std::string messagesBefore = std::setlocale(LC_MESSAGES, nullptr);
    const bool opened = TDesktopDocumentOpener().Open(file);
    // Read before the variables are put back, and checked after that, so a failing check does not
    // leave the changed environment behind.
    const QByteArray allAfter = qgetenv("LC_ALL"), messagesVariable = qgetenv("LC_MESSAGES");
    qputenv("PATH", path);
    // A null array means that the variable was not set, which is not the same as set to nothing.
    if (all.isNull()) qunsetenv("LC_ALL");
    else qputenv("LC_ALL", all);
    QVERIFY(opened);
    // The launcher may still be running when Open returns, so its file is waited for.
    QTRY_VERIFY(QFile::exists(seen));
    QFile f(seen);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), file);
    QStringList locale = lines.filter(QRegularExpression(QStringLiteral("^(LC_[A-Z]+|LANG|LANGUAGE)=")));
    locale.sort();
    // LC_ALL=C.UTF-8 has become LANG=C.UTF-8, which leaves room for LC_MESSAGES to take effect.
    QCOMPARE(locale, (QStringList{"LANG=C.UTF-8", "LANGUAGE=ru", "LC_MESSAGES=ru_RU.UTF-8"}));
    QCOMPARE(allAfter, QByteArray("C.UTF-8"));
    QVERIFY(messagesVariable != "ru_RU.UTF-8");
    QCOMPARE(std::string(std::setlocale(LC_MESSAGES, nullptr)), messagesBefore);
  }
};

QTEST_MAIN(DocumentOpenerTest)
#include "document_opener_test.moc"

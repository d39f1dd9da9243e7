// The DATA.xml readers of a tele-ECG job: the ticks, the patient fields, the encodings, and the input
// that must be refused or must not be expanded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/tele/simulators/tele_sim.h"
#include "acquisition/tele/tele_qor_work.h"
#include "acquisition/tele/tele_xml.h"
#include "platform/codepage.h"

namespace veltrum::acquisition {
namespace {

namespace fs = std::filesystem;

// The span points into the string's own storage and copies nothing, so it is valid only while s
// lives. A temporary passed here lasts until the end of the full expression that made it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Two different days with different fractions, so a failing comparison shows which fallback was
// taken: the time of the file or the current time.
constexpr TDateTime kFileTime = 40000.25;
constexpr TDateTime kNow = 41000.75;

TMeasurementInfo Measurement(const std::string& xml) { return ParseMeasurementInfo(Bytes(xml), "DATA.xml", kFileTime, kNow); }

std::string Root(const std::string& inner) { return "<?xml version=\"1.0\"?><ROOT>" + inner + "</ROOT>"; }

// The error of a reader, "" when it read.
template <class F>
std::string ErrorOf(F&& f) {
  // Only TTeleJobError becomes text; an exception of another type leaves this function and fails
  // the test. As "" means that nothing was thrown, a check that searches the result for a file
  // name also proves that the reader refused.
  try {
    f();
  } catch (const TTeleJobError& e) {
    return e.what();
  }
  return "";
}

// 14:30 on 19 March 2010, its ticks computed from the calendar here.
std::int64_t Ticks20100319At1430() {
  using namespace std::chrono;
  // Counted from 1 January of year 1, the zero of the ticks, and without sim::TicksOf, so that the
  // two calculations check each other. The date lies 733849 days after that zero; with 52200
  // seconds for 14:30 the result is 634046058000000000, well inside 64 bits.
  const auto days = (sys_days{2010y / March / 19} - sys_days{year{1} / January / 1}).count();
  return (static_cast<std::int64_t>(days) * 86400 + 14 * 3600 + 30 * 60) * 10'000'000;
}

// A number that can't be a date falls back to the current time, a missing element to the time of
// the file, and text that is no number is an error.
TEST(TeleTicks, CreationTimeOfTheMeasurement) {
  struct Case {
    const char* name;
    std::string inner;
    TDateTime expected;
  };
  const TDateTime march19 = 40256;  // 2010-03-19 as a day number
  // The year limit is tested at its first failing value: 3155378976000000000 ticks are 3652059
  // whole days, and 31 December 9999 is day 3652058 counted from zero. The 23-digit value does not
  // fit 64 bits and must still count as a number out of range, not as malformed text.
  const Case cases[] = {
      {"exact date and time", "<DateTimeOfCreated>" + std::to_string(Ticks20100319At1430()) + "</DateTimeOfCreated>",
       march19 + 14.5 / 24},
      {"midnight is that day, not the one before",
       "<DateTimeOfCreated>" + std::to_string(sim::TicksOf(2010, 3, 19)) + "</DateTimeOfCreated>", march19},
      {"beyond year 9999: now", "<DateTimeOfCreated>3155378976000000000</DateTimeOfCreated>", kNow},
      {"negative: now", "<DateTimeOfCreated>-1</DateTimeOfCreated>", kNow},
      {"beyond 64 bits: now", "<DateTimeOfCreated>99999999999999999999999</DateTimeOfCreated>", kNow},
      {"no element: the file's time", "", kFileTime},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Measurement(Root(c.inner)).DateTimeOfCreated, c.expected) << c.name;
  // With neither an element nor a file time, the current time is the last resort.
  EXPECT_DOUBLE_EQ(ParseMeasurementInfo(Bytes(Root("")), "DATA.xml", std::nullopt, kNow).DateTimeOfCreated, kNow);
  // "12a" begins with digits, so a conversion that stops at the first bad character would accept
  // it as 12. The error has to give the path of the element.
  const std::string e = ErrorOf([] { Measurement(Root("<DateTimeOfCreated>12a</DateTimeOfCreated>")); });
  EXPECT_NE(e.find("/ROOT/DateTimeOfCreated"), std::string::npos) << e;
}

// The expected values are whole days and halves, which a double holds exactly, so EXPECT_EQ is
// used without a tolerance.
TEST(TeleTicks, DaysAndFractionInIntegers) {
  TDateTime d = 0;
  ASSERT_TRUE(TicksToDateTime(sim::TicksOf(1899, 12, 30), d));
  EXPECT_EQ(d, 0);
  // Before day 0 the time of day is counted away from zero: 29 December 1899 is day -1, and noon
  // makes it -1 - 0.5 = -1.5, where plain addition would give -0.5.
  ASSERT_TRUE(TicksToDateTime(sim::TicksOf(1899, 12, 29, 12), d));
  EXPECT_EQ(d, -1.5);  // the serial's form before its epoch
  ASSERT_TRUE(TicksToDateTime(0, d));
  EXPECT_EQ(d, -693593);
  EXPECT_FALSE(TicksToDateTime(-1, d));
  // The last second of year 9999 is still accepted, the near side of the limit that the
  // creation-time table crosses.
  EXPECT_TRUE(TicksToDateTime(sim::TicksOf(9999, 12, 31, 23, 59, 59), d));
}

// Blanks around the identifier are trimmed, a missing ID reads as an empty string, and the text is
// converted to 1251 after its entities are replaced.
TEST(TeleMeasurement, ObjectIdentifier) {
  EXPECT_EQ(Measurement(Root("<Object><ID> P-17 </ID></Object>")).ObjectID, "P-17");
  EXPECT_EQ(Measurement(Root("<Object/>")).ObjectID, "");
  EXPECT_EQ(Measurement(Root("<Object><ID>Пациент&amp;1</ID></Object>")).ObjectID, Ansi("Пациент&1"));
}

// Unknown or missing values fall to a default instead of an error: male for the sex, 0 for the
// constitution. The words are matched without regard to case, Cyrillic letters included.
TEST(TelePatient, Fields) {
  struct Case {
    const char* name;
    std::string inner;
    bool gender;
    int constitution;
  };
  const Case cases[] = {
      {"small м is male", "<Gender>м</Gender>", true, 0},
      {"Ж is female", "<Gender>Ж</Gender>", false, 0},
      {"F is female", "<Gender>F</Gender>", false, 0},
      {"no gender is male", "", true, 0},
      {"астеник in small letters", "<Constitution>астеник</Constitution>", true, 2},
      {"ГиперСтеник", "<Constitution>ГиперСтеник</Constitution>", true, 1},
      {"НОРМОСТЕНИК", "<Constitution>НОРМОСТЕНИК</Constitution>", true, 0},
      {"another word", "<Constitution>атлет</Constitution>", true, 0},
  };
  for (const Case& c : cases) {
    const TPatientInfo p = ParsePatientInfo(Bytes(Root(c.inner)), "DATA.xml");
    EXPECT_EQ(p.Gender, c.gender) << c.name;
    EXPECT_EQ(p.Constitution, c.constitution) << c.name;
  }
}

// Covers the conversion of a full patient, the defaults of an empty one and the numbers that must
// be refused.
TEST(TelePatient, TextsDatesAndDiagnoses) {
  sim::TSimPatient s;
  s.Name = "ПЕТРОВА А.Б. ✓";  // the tick has no 1251 form
  const TPatientInfo p = ParsePatientInfo(Bytes(sim::PatientXml(s)), "DATA.xml");
  EXPECT_EQ(p.Name, Ansi("ПЕТРОВА А.Б. ?"));
  EXPECT_EQ(p.DateOfCreated, "2010-03-19");
  EXPECT_EQ(p.Address, Ansi("г. Москва"));
  int y = 0, m = 0, d = 0;
  DecodeDate(p.BirthDate, y, m, d);
  // The three parts are packed into one decimal number so that a single comparison shows the whole
  // date: 1956 * 10000 + 4 * 100 + 12 = 19560412.
  EXPECT_EQ(y * 10000 + m * 100 + d, 19560412);
  EXPECT_EQ(p.Diagnose1, 3);
  EXPECT_EQ(p.Diagnose2, 25);

  const TPatientInfo empty = ParsePatientInfo(Bytes(Root("")), "DATA.xml");
  EXPECT_EQ(empty.Name, "");
  EXPECT_EQ(empty.BirthDate, 0);
  // A missing diagnosis reads as -1, which keeps it apart from a stored 0.
  EXPECT_EQ(empty.Diagnose1, -1);
  EXPECT_EQ(empty.Diagnose2, -1);
  // A negative birth date is a valid number but no usable date: it reads as 0, the same as a
  // missing one, and raises no error.
  EXPECT_EQ(ParsePatientInfo(Bytes(Root("<BirthDate>-5</BirthDate>")), "DATA.xml").BirthDate, 0);

  for (const char* element : {"BirthDate", "Diagnose1", "Diagnose2"}) {
    const std::string inner = std::string("<") + element + ">7x</" + element + ">";
    const std::string e = ErrorOf([&] { ParsePatientInfo(Bytes(Root(inner)), "DATA.xml"); });
    EXPECT_NE(e.find(std::string("/ROOT/") + element), std::string::npos) << e;
  }
  // 4294967296 is 2^32 and would become 0 if cut to 32 bits; 65539 is 65536 + 3 and would pass for
  // diagnosis 3 if cut to 16 bits. Both must be refused rather than wrapped.
  EXPECT_NE(ErrorOf([] { ParsePatientInfo(Bytes(Root("<Diagnose1>4294967296</Diagnose1>")), "DATA.xml"); }), "");
  EXPECT_NE(ErrorOf([] { ParsePatientInfo(Bytes(Root("<Diagnose2>65539</Diagnose2>")), "DATA.xml"); }), "");
  EXPECT_EQ(ParsePatientInfo(Bytes(Root("<Diagnose2> -7 </Diagnose2>")), "DATA.xml").Diagnose2, -7);
}

TEST(TeleXml, RefusedDocumentsNameTheFile) {
  // The text alone fills the limit, so the tags around it push the document over. It is well
  // formed otherwise, which leaves its size as the reason for refusal.
  const std::string big = Root("<Name>" + std::string(kDataXmlMaxBytes, 'A') + "</Name>");
  // The UTF-16 case passes its length of 6 because the bytes contain zeros, at which a plain
  // literal would end.
  const std::string cases[] = {
      "",                                       // no root element
      "<ROOT><Name>x</ROOT>",                   // malformed
      "<?xml version=\"1.0\"?><Patient/>",      // another root
      "<?xml version=\"1.0\" encoding=\"koi8-r\"?><ROOT/>",
      std::string("\xFF\xFE<\0R\0", 6),         // UTF-16
      big,
  };
  for (const std::string& c : cases) {
    const std::string e = ErrorOf([&] { ParsePatientInfo(Bytes(c), "/jobs/x/DATA.xml"); });
    EXPECT_NE(e.find("/jobs/x/DATA.xml"), std::string::npos) << e;
  }
}

// The encoding name is matched without regard to case: here it is written "Windows-1251",
// elsewhere in small letters. A UTF-8 byte order mark in front of the declaration is accepted.
TEST(TeleXml, Utf8AndDeclaredWindows1251) {
  const std::string utf8Bom = "\xEF\xBB\xBF" + Root("<Name>Иванов</Name>");
  EXPECT_EQ(ParsePatientInfo(Bytes(utf8Bom), "f").Name, Ansi("Иванов"));
  const std::string cp1251 =
      "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><ROOT><Name>" + Ansi("Сидоров") + "</Name><Gender>" + Ansi("ж") +
      "</Gender></ROOT>";
  const TPatientInfo p = ParsePatientInfo(Bytes(cp1251), "f");
  EXPECT_EQ(p.Name, Ansi("Сидоров"));
  EXPECT_FALSE(p.Gender);
}

// Text content is every text below the element, CDATA included, as the typed value of the element is.
TEST(TeleXml, TextContentOfNestedElements) {
  // The string built by Root is destroyed at the end of this statement, before Text is called, so
  // the reader must not depend on the caller's bytes once it is constructed.
  const TTeleXml x(Bytes(Root("<Name>Ив<b>ан</b><![CDATA[ов]]></Name>")), "f");
  // Text gives UTF-8, unlike the patient fields, which are in 1251. The pieces join in document
  // order: "Ив", "ан" from the nested element and "ов" from CDATA.
  EXPECT_EQ(x.Text("Name"), std::optional<std::string>("Иванов"));
  EXPECT_EQ(x.Text("Name/b"), std::optional<std::string>("ан"));
  // A missing element is nullopt, not an empty string, so callers can tell the two apart.
  EXPECT_EQ(x.Text("Missing"), std::nullopt);
}

class TeleXmlSafety : public testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running side by side apart. Tests within one process
    // share the name, so the folder is emptied before each use as well as after it.
    root_ = fs::temp_directory_path() / ("tele_xml_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// An external entity naming a file with a marker: the file is never read, and the reference to an entity
// we never declare refuses the document, naming the file.
TEST_F(TeleXmlSafety, ExternalEntityIsNeverFetched) {
  std::string error;
  const fs::path job = sim::WriteTeleJob(root_, sim::SimulatedEcg(), sim::TTeleFault::ExternalEntity, error);
  ASSERT_FALSE(job.empty()) << error;
  // The patient's DATA.xml lies in the object's folder below the root, not in the job folder that
  // WriteTeleJob returns.
  const std::string folder = (root_ / "Objects" / "P0001").string();
  const std::string e = ErrorOf([&] { ReadPatientInfo(folder); });
  EXPECT_NE(e.find(folder + "/DATA.xml"), std::string::npos) << e;
  EXPECT_NE(e.find("&xxe;"), std::string::npos) << e;
  EXPECT_EQ(e.find(sim::kEntityMarker), std::string::npos);
}

// A DOCTYPE of nested entity declarations: nothing is expanded, the reference refuses the document at once.
TEST_F(TeleXmlSafety, NestedEntitiesAreNotExpanded) {
  std::string error;
  ASSERT_FALSE(sim::WriteTeleJob(root_, sim::SimulatedEcg(), sim::TTeleFault::NestedEntities, error).empty()) << error;
  // The clock starts after the job is written, so the two seconds cover the reading alone.
  const auto start = std::chrono::steady_clock::now();
  const std::string e = ErrorOf([&] { ReadPatientInfo((root_ / "Objects" / "P0001").string()); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_NE(e.find("&e9;"), std::string::npos) << e;
}

// A document type before the root is skipped unread however its subset is written; one that does not
// end, a second one, or one after the root refuses the document. "<!DOCTYPE" as text, in CDATA or in a
// comment is no document type and is read as it stands.
TEST_F(TeleXmlSafety, DoctypeSkippedOnlyWhereXmlAllowsIt) {
  // The subset holds a "]" and a ">" inside a comment and a "]>" inside a quoted value. A skipper
  // that looked for the first "]>" would stop within the entity value and take the rest for
  // content.
  const std::string doctype = "<!DOCTYPE ROOT [<!-- ] > --><!ENTITY a \"]>\">]>";
  EXPECT_EQ(ParsePatientInfo(Bytes(doctype + "<ROOT><Name>x</Name></ROOT>"), "f").Name, "x");
  // The cases in order: a subset that never closes, a second document type, one after the root and
  // one inside the root.
  for (const std::string& bad : {std::string("<!DOCTYPE ROOT [<!ENTITY a 'x'><ROOT/>"), std::string("<!DOCTYPE ROOT><!DOCTYPE ROOT><ROOT/>"),
                                std::string("<ROOT/><!DOCTYPE ROOT>"), std::string("<ROOT><!DOCTYPE ROOT></ROOT>")}) {
    const std::string e = ErrorOf([&] { ParsePatientInfo(Bytes(bad), "/jobs/x/DATA.xml"); });
    EXPECT_NE(e.find("/jobs/x/DATA.xml"), std::string::npos) << bad << ": " << e;
  }
  struct Case {
    const char* name;
    std::string inner;
    std::string text;
  };
  const Case kept[] = {
      {"CDATA", "<Name><![CDATA[<!DOCTYPE ROOT []>]]></Name>", "<!DOCTYPE ROOT []>"},
      {"escaped text", "<Name>&lt;!DOCTYPE ROOT&gt;</Name>", "<!DOCTYPE ROOT>"},
      {"comment before", "<!-- <!DOCTYPE ROOT> --><Name>Иванов</Name>", "Иванов"},
  };
  for (const Case& c : kept) {
    const TTeleXml x(Bytes(Root(c.inner)), "f");
    EXPECT_EQ(x.Text("Name"), std::optional<std::string>(c.text)) << c.name;
  }
}

// References: the five predefined entities and character references are replaced, in text and in
// attribute values; any other entity, a bare '&' and a reference to no XML character refuse the document
// with the reader's message naming the file.
TEST(TeleXml, OnlyPredefinedEntitiesAndCharacterReferences) {
  // Text doesn't return attribute values, so the attribute only has to be accepted. 1048 is
  // hexadecimal 418, the capital "И", and hexadecimal 438 is the small "и".
  const TTeleXml x(Bytes(Root("<Name a=\"&quot;&#x41;\">&lt;&gt;&amp;&apos;&quot;&#1048;&#x438;</Name>")), "f");
  EXPECT_EQ(x.Text("Name"), std::optional<std::string>("<>&'\"Ии"));
  // Besides undeclared names these include a reference without its semicolon, character 0, the
  // surrogate D800 and a character reference with no digits.
  for (const std::string& inner : {std::string("<Name>&XXE;</Name>"), std::string("<Name>A & B</Name>"), std::string("<Name>&amp</Name>"),
                                  std::string("<Name>&#0;</Name>"), std::string("<Name>&#xD800;</Name>"), std::string("<Name>&#;</Name>"),
                                  std::string("<Name a=\"&x;\">n</Name>")}) {
    const std::string e = ErrorOf([&] { ParsePatientInfo(Bytes(Root(inner)), "/jobs/x/DATA.xml"); });
    EXPECT_NE(e.find("/jobs/x/DATA.xml"), std::string::npos) << inner << ": " << e;
  }
}

// Bytes not valid in the document's encoding refuse it: UTF-8 unless the declaration at the very start
// names windows-1251. A patient written in 1251 without saying so is never read as "?????? ?.?." with a
// male "м" taken for female.
TEST(TeleXml, BytesOutsideTheDocumentsEncodingAreRefused) {
  // One body in 1251 bytes serves refused and accepted cases alike, so the text in front of it
  // alone decides the outcome.
  const std::string body = "<ROOT><Name>" + Ansi("Петров П.П.") + "</Name><Gender>" + Ansi("м") + "</Gender></ROOT>";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The invalid UTF-8 cases each break one rule: C0 AF spells "/" in two bytes, ED A0 80 encodes
  // D800, F4 90 80 80 encodes 110000, and D0 is a lead byte followed by "<". The misplaced
  // declarations stand in documents of plain ASCII, so their position is what refuses them.
  const Case refused[] = {
      {"1251 without a declaration", body},
      {"1251 declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body},
      {"blanks before the 1251 declaration", " <?xml version=\"1.0\" encoding=\"windows-1251\"?>" + body},
      {"declaration after a comment", "<!-- x --><?xml version=\"1.0\"?><ROOT><Name>x</Name></ROOT>"},
      {"UTF-8 mark on a 1251 declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + body},
      {"0x98, no character of 1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><ROOT><Name>\x98</Name></ROOT>"},
      {"overlong UTF-8", Root("<Name>\xC0\xAF</Name>")},
      {"UTF-8 surrogate", Root("<Name>\xED\xA0\x80</Name>")},
      {"UTF-8 above U+10FFFF", Root("<Name>\xF4\x90\x80\x80</Name>")},
      {"cut UTF-8 sequence", Root("<Name>\xD0</Name>")},
      {"second declaration", Root("<?xml version=\"1.0\"?><Name>x</Name>")},
  };
  for (const Case& c : refused) {
    const std::string e = ErrorOf([&] { ParsePatientInfo(Bytes(c.bytes), "/jobs/x/DATA.xml"); });
    EXPECT_NE(e.find("/jobs/x/DATA.xml"), std::string::npos) << c.name << ": " << e;
  }
  const Case read[] = {
      {"UTF-8 without a declaration", "<ROOT><Name>Петров П.П.</Name><Gender>м</Gender></ROOT>"},
      {"UTF-8 declared in capitals", "<?xml version='1.0' encoding='UTF-8'?><ROOT><Name>Петров П.П.</Name><Gender>м</Gender></ROOT>"},
      {"1251 declared", "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>" + body},
  };
  for (const Case& c : read) {
    const TPatientInfo p = ParsePatientInfo(Bytes(c.bytes), "f");
    EXPECT_EQ(p.Name, Ansi("Петров П.П.")) << c.name;
    EXPECT_TRUE(p.Gender) << c.name;
  }
}

TEST_F(TeleXmlSafety, MissingAndOversizedFiles) {
  EXPECT_NE(ErrorOf([&] { ReadMeasurementInfo(root_.string()); }).find((root_ / "DATA.xml").string()), std::string::npos);
  { std::ofstream create(root_ / "DATA.xml"); }
  // Growing the file fills it with zero bytes, which are no XML either. Expecting the size limit
  // in the message shows that the size is checked before the content is parsed.
  fs::resize_file(root_ / "DATA.xml", kDataXmlMaxBytes + 1);
  EXPECT_NE(ErrorOf([&] { ReadPatientInfo(root_.string() + "/"); }).find("1 МиБ"), std::string::npos);
}

TEST_F(TeleXmlSafety, SimulatedMeasurementReadsItsTicksAndObject) {
  std::string error;
  const fs::path job = sim::WriteTeleJob(root_, sim::SimulatedEcg(), sim::TTeleFault::None, error);
  ASSERT_FALSE(job.empty()) << error;
  // The clock is passed in as a function, which keeps the test independent of the real time.
  const TMeasurementInfo m = ReadMeasurementInfo(job.string(), [] { return kNow; });
  EXPECT_EQ(m.ObjectID, "P0001");
  EXPECT_DOUBLE_EQ(m.DateTimeOfCreated, 40256 + 14.5 / 24);
  // Written into the same root, this replaces the DATA.xml of the first job, so the path in job is
  // used again.
  sim::WriteTeleJob(root_, sim::SimulatedEcg(), sim::TTeleFault::BadTicks, error);
  EXPECT_NE(ErrorOf([&] { ReadMeasurementInfo(job.string()); }).find("12a"), std::string::npos);
}

}  // namespace
}  // namespace veltrum::acquisition

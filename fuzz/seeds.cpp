/*
 * Builds the starting inputs of the fuzz targets, mostly by filling a structure, passing it
 * through the program's own encoder or file writer, and putting in front the selector and length
 * bytes the target expects. Seeds picks one builder by target name, and Targets lists the names it
 * answers to. Some builders write to the temp folder, read the bytes back and delete what they
 * wrote; the rule builders read files at paths set by the build. Several seeds are cut short or
 * malformed, so that fuzzing also starts from input at the edge of a format.
 */
#include "fuzz/seeds.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "acquisition/cardiograph/orlix_convert.h"
#include "acquisition/cardiograph/orlix_directory.h"
#include "acquisition/tele/simulators/tele_sim.h"
#include "archive/store_journal.h"
#include "archive/delta_code.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "archive/stat_file.h"
#include "platform/ini_profile.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace veltrum::fuzz {
namespace {

// Rec must offer a constant kSize and an Encode that fills exactly that many bytes: the buffer has
// one byte for the kind and kSize behind it, so a longer encoding would run past its end.
template <typename Rec>
Bytes Encoded(std::uint8_t kind, const Rec& r) {
  Bytes b(1 + Rec::kSize);
  b[0] = kind;
  r.Encode(b.data() + 1);
  return b;
}

void Append(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// Copies the object as it lies in memory, so the seed has this machine's byte order and any
// padding of the type. It suits only types that hold their data inline; a pointer member would put
// an address into the seed.
template <typename Code>
void AppendCode(Bytes& b, const Code& c) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&c);
  b.insert(b.end(), p, p + sizeof c);
}

// ---- records: [kind][record bytes]

std::vector<Bytes> RecordSeeds() {
  Ishod ish;
  // Text in the records is kept in the OEM code page, so a literal is first turned into ANSI and
  // then into OEM.
  ish.FIO.Assign(AnsiToOemStr(Ansi("ИВАНОВ И.И.")));
  ish.Gr = 51;
  ish.POL.Assign(AnsiToOemStr(Ansi("Ж")));
  ish.Q.Assign("comment");
  ish.rast_el = 545;
  ishod_d ex;
  ex.Fam.Assign("PETROVA");
  ex.Den_r = 30;
  ex.Mes_r = 2;
  katal kat;
  kat.Fi5.Assign("IVANO");
  kat.Godv = 26;
  kat.Mesv = 12;
  kat.DenV = 15;
  Zaklu z;
  z.cito = 4;
  z.zakl[1] = 17;
  z.zakl[10] = 255;
  NameList60 names;
  // Slots count from 1; the first and the last of the 60 are filled so that both ends of the table
  // are encoded.
  names.names[1].Assign("AREA 1");
  names.names[60].Assign("LAST");
  Tdia dia;
  dia.texdia[1].Assign("DIAGNOSIS");
  dia.ndia[1] = 44;
  Nas nas;
  nas.SetI16(Nas::kPr26, 1);
  // The number given to Encoded is the kind byte that starts the input, so it must stay in step
  // with the target's numbering of record types; a new type needs a number of its own.
  return {Encoded(0, ish), Encoded(1, ex), Encoded(2, kat), Encoded(3, Otved::Default(7)), Encoded(4, z),
          Encoded(5, names), Encoded(6, dia), Encoded(7, Tpos{31, 12, 2026, 1000}), Encoded(8, nas)};
}

// ---- delta_code: [kind 0 main, 1 long, 2 test][lead or test kind][coded record]

std::vector<Bytes> DeltaSeeds() {
  auto ecg = std::make_unique<tarr>();
  // A sine of amplitude 300 that runs faster with the lead number, plus a spike of 1200 on every
  // 250th sample. The coder thus meets both small differences and sudden jumps, and values stay
  // within -1500..1500.
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= ECGLen; ++i)
      (*ecg)[lead][i] = static_cast<std::int16_t>(std::lround(300 * std::sin(i * lead / 40.0)) + (i % 250 == 0 ? 1200 : 0));
  auto main = std::make_unique<tarr3>();
  EncodeMainECG(*ecg, *main);
  auto longEcg = std::make_unique<TLongECG>();
  // A sawtooth from -350 to 349: sample 699 gives 349 and sample 700 gives -350, a drop of 699 in
  // a single step.
  for (int i = 1; i <= 7500; ++i) (*longEcg)[i] = static_cast<std::int16_t>(i % 700 - 350);
  auto longCode = std::make_unique<tarrd>();
  EncodeLongECG(*longEcg, *longCode);
  auto test = std::make_unique<TTestECG>();
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 1250; ++i) (*test)[c][i] = static_cast<std::int16_t>(c * (i % 90));
  auto testCode = std::make_unique<tarrp>();
  EncodeTestECG(*test, *testCode);
  // The two leading bytes are the kind and the lead or test kind: the long record is marked as
  // lead 2 and the test as kind 3.
  Bytes m{0, 0}, l{1, 2}, t{2, 3};
  AppendCode(m, *main);
  AppendCode(l, *longCode);
  AppendCode(t, *testCode);
  return {m, l, t};
}

// ---- pos_file: [which files][length of each of the three][their bytes]

Bytes PosFile(const Tpos& p) {
  Bytes b(Tpos::kSize);
  p.Encode(b.data());
  return b;
}

std::vector<Bytes> PosSeeds() {
  std::vector<Bytes> seeds;
  const Tpos records[3] = {{15, 12, 2026, 3}, {14, 12, 2026, 2}, {13, 12, 2026, 1}};
  // The masks are 7 (all three bits), 6 (bit 0 clear) and 1 (bit 0 alone). The three records
  // follow whatever the mask says, so the layout is the same in each seed. The lengths are written
  // as 10 rather than taken from Tpos::kSize, so a change of the record size has to be carried
  // over here.
  for (std::uint8_t mask : {7, 6, 1}) {
    Bytes b{mask, 10, 10, 10};
    for (const Tpos& r : records) {
      const Bytes f = PosFile(r);
      b.insert(b.end(), f.begin(), f.end());
    }
    seeds.push_back(b);
  }
  return seeds;
}

// ---- ini_profile: [section length][section][key length][key][value length][value][file]

std::vector<Bytes> IniSeeds() {
  // The process id keeps test programs that run at the same time from sharing the file. Two
  // threads of one process would still get the same name, so the builders with temporary files
  // must not run side by side within a process.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("veltrum_seed_" + std::to_string(::getpid()) + ".ini");
  WriteProfileInt(file, "Options", "FilterMaxErrors", 2);
  WriteProfileString(file, "ECGViewSettings", "MainECGScale", "10");
  WriteProfileString(file, "Options", "cardiomodule", "\"CM 12\"");
  Bytes content;
  ReadWholeFile(file, content);
  std::filesystem::remove(file);
  Bytes b;
  // The section and key are in lower case although the file has Options and FilterMaxErrors, so
  // the lookup has to deal with letter case. The value 4 differs from the 2 stored there. Each
  // length is a single byte, which limits a part to 255 characters.
  for (std::string_view part : {std::string_view("options"), std::string_view("filtermaxerrors"), std::string_view("4")}) {
    b.push_back(static_cast<std::uint8_t>(part.size()));
    Append(b, part);
  }
  b.insert(b.end(), content.begin(), content.end());
  return {b};
}

// ---- decision: the conclusion file as the analysis driver and the conclusion writer write it

std::vector<Bytes> DecisionSeeds() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("veltrum_seed_" + std::to_string(::getpid()) + ".txt");
  std::vector<Bytes> seeds;
  // The first run is a refused one, with the same lines that EndRefused adds after the opening
  // "1". The second goes through the main conclusion, dynamics and both recommendation tags, with
  // style tags in between.
  const std::vector<std::vector<std::string>> runs = {
      {"1", "2", Ansi("Отказ")},
      {"1", "7", "0", Ansi("Ритм синусовый"), "1", Ansi("Нормальное положение ЭОС"), "8", Ansi("Без динамики"), "10",
       Ansi("Рекомендовано повторить"), "9", "3", Ansi("Контроль")}};
  for (const auto& lines : runs) {
    TextFile t;
    t.Assign(file);
    // Rewrite starts the file afresh, so the second run does not carry the lines of the first;
    // Close comes before the read so that all lines are on disk by then.
    t.Rewrite();
    for (const std::string& l : lines) t.WriteLine(l);
    t.Close();
    Bytes b;
    ReadWholeFile(file, b);
    seeds.push_back(b);
  }
  std::filesystem::remove(file);
  return seeds;
}

// ---- catalog: [records][kat.dta shorter by][dgncodes.dta shorter by][criteria, 16 bytes][dan][kat][dgn]

std::vector<Bytes> CatalogSeeds() {
  // Two of the names begin with the six letters used as the search criterion below, and one does
  // not, so a search by name has both hits and misses.
  const char* names[] = {"ИВАНОВ И.И.", "ИВАНОВА А.П.", "ПЕТРОВ П.П.", ""};
  Bytes dan, kat, dgn;
  for (int i = 0; i < 4; ++i) {
    Ishod ish;
    ish.FIO.Assign(AnsiToOemStr(Ansi(names[i])));
    ish.Gr = static_cast<std::int16_t>(40 + i);
    ish.POL.Assign(AnsiToOemStr(Ansi(i % 2 ? "Ж" : "М")));
    ish.wrac.Assign(AnsiToOemStr(Ansi("ДОКТОР")));
    katal k;
    k.Godv = 26;
    k.Mesv = 12;
    k.DenV = static_cast<std::uint8_t>(10 + i);
    Zaklu z;
    z.zakl[1] = static_cast<std::uint8_t>(i + 1);
    std::array<std::uint8_t, Ishod::kSize> a{};
    std::array<std::uint8_t, katal::kSize> b{};
    std::array<std::uint8_t, Zaklu::kSize> c{};
    ish.Encode(a.data());
    k.Encode(b.data());
    z.Encode(c.data());
    // The three files grow in step: record i of each belongs to the same patient, and the catalog
    // relies on that shared position.
    dan.insert(dan.end(), a.begin(), a.end());
    kat.insert(kat.end(), b.begin(), b.end());
    dgn.insert(dgn.end(), c.begin(), c.end());
  }
  // Four records, with neither kat.dta nor dgncodes.dta shortened.
  Bytes s{4, 0, 0};
  Bytes criteria = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::string name = Ansi("ИВАНОВ");
  // The name is in ANSI here, unlike the OEM names in the records. At one byte a letter it fills
  // bytes 8 to 13 of the 16. The copy does not check the length, so a name of more than 8 bytes
  // would run past the end of criteria.
  std::copy(name.begin(), name.end(), criteria.begin() + 8);
  s.insert(s.end(), criteria.begin(), criteria.end());
  s.insert(s.end(), dan.begin(), dan.end());
  s.insert(s.end(), kat.begin(), kat.end());
  s.insert(s.end(), dgn.begin(), dgn.end());
  return {s};
}

// ---- WFDB: our own writer of a 12-lead record.

std::string WfdbHeader(int format, int frames, const char* extra) {
  static const char* leads[] = {"i", "ii", "iii", "avr", "avl", "avf", "v1", "v2", "v3", "v4", "v5", "v6"};
  std::string h = "rec 12 500 " + std::to_string(frames) + "\n";
  for (int k = 0; k < 12; ++k)
    h += "rec.dat " + std::to_string(format) + extra + " 200(0)/mV 12 0 0 0 0 " + leads[k] + "\n";
  return h + "# made by the seed writer\n";
}

Bytes WfdbSamples(int format, int frames) {
  std::vector<int> flat;
  // Samples are interleaved, all twelve leads of one moment before the next moment, as WFDB stores
  // signals that share a file. The amplitude of 150 at 200 units per mV is 0.75 mV.
  for (int t = 0; t < frames; ++t)
    for (int k = 0; k < 12; ++k) flat.push_back(static_cast<int>(std::lround(150 * std::sin(t * (k + 1) / 60.0))));
  Bytes b;
  if (format == 16) {
    for (int v : flat) b.insert(b.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)});
  } else {
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
      // Format 212 packs two 12-bit two's complement samples into three bytes, the middle one
      // holding the top four bits of both, the second sample's in its upper half. For 150 (0x096)
      // and -2 (0xFFE) the bytes are 96 F0 FE. Twelve leads make the sample count even, so no
      // sample is left without a partner.
      const int a = flat[i] & 0xFFF, c = flat[i + 1] & 0xFFF;
      b.insert(b.end(), {static_cast<std::uint8_t>(a & 0xFF), static_cast<std::uint8_t>((a >> 8) | ((c >> 8) << 4)),
                         static_cast<std::uint8_t>(c & 0xFF)});
    }
  }
  return b;
}

std::vector<Bytes> WfdbHeaderSeeds() {
  std::vector<Bytes> seeds;
  for (const std::string& h : {WfdbHeader(16, 5000, ""), WfdbHeader(212, 5000, "+0"), WfdbHeader(16, 0, "x1:0+24")}) {
    Bytes b;
    Append(b, h);
    seeds.push_back(b);
  }
  return seeds;
}

// [seconds][header length, 2 bytes][header][signal file]
std::vector<Bytes> WfdbSignalSeeds() {
  std::vector<Bytes> seeds;
  for (int format : {16, 212}) {
    const std::string h = WfdbHeader(format, 600, "");
    // Eleven seconds at 500 Hz would be 5500 frames, but the file has 600, so the reading ends
    // with the data. The header is longer than 255 bytes and needs both length bytes, low byte
    // first.
    Bytes b{11, static_cast<std::uint8_t>(h.size() & 0xFF), static_cast<std::uint8_t>(h.size() >> 8)};
    Append(b, h);
    const Bytes s = WfdbSamples(format, 600);
    b.insert(b.end(), s.begin(), s.end());
    seeds.push_back(b);
  }
  return seeds;
}

// ---- rule_files: [file][bytes], one seed per file of the default rule base (in load order)

Bytes FileBytes(const std::filesystem::path& file) {
  Bytes b;
  ReadWholeFile(file, b);
  return b;
}

std::vector<Bytes> RuleFileSeeds() {
  // The position in this list is the selector byte of the seed, 0 to 16, so the order matters:
  // usp.dta is 7 and comes before us7.dta, which is 8. Moving a name would label a file's bytes as
  // another file.
  static constexpr std::array<std::string_view, 17> kFiles = {
      "us0.dta", "us1.dta", "us2.dta", "us3.dta", "us4.dta", "us5.dta", "us6.dta", "usp.dta", "us7.dta",
      "us8.dta", "ud0.dta", "ud5.dta", "ud6.dta", "ud9.dta", "ud10.dta", "ud91.dta", "ud92.dta"};
  std::vector<Bytes> seeds;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    Bytes b{static_cast<std::uint8_t>(i)};
    const Bytes f = FileBytes(std::filesystem::path(VELTRUM_DEFAULT_RULES_DIR) / std::string(kFiles[i]));
    b.insert(b.end(), f.begin(), f.end());
    seeds.push_back(b);
  }
  return seeds;
}

// ---- rule_source: the source of the default base and the compiler's fixture with every field

std::vector<Bytes> RuleSourceSeeds() {
  // No selector or length goes in front: the whole input is the source text.
  return {FileBytes(VELTRUM_DEFAULT_RULES_SOURCE), FileBytes(std::filesystem::path(VELTRUM_RULES_FIXTURES) / "every_field.yaml")};
}

// ---- cm_delivery: [mode][lead set][TestECGNum][per lead: flag, count][sample bytes]
Bytes CmDeliverySeed(std::uint8_t mode, std::uint16_t ls, std::uint8_t testNum, int count, int shortLead, int nullLead) {
  Bytes b{mode, static_cast<std::uint8_t>(ls & 0xFF), static_cast<std::uint8_t>(ls >> 8), testNum};
  for (int l = 1; l <= 12; ++l) {
    // Leads count from 1, so 0 for shortLead or nullLead picks none. The short lead announces half
    // the count, for example 500 of 1000; the null lead has its flag set but still announces a
    // count. Counts take 16 bits, low byte first: 45000 is stored as C8 AF.
    const int n = l == shortLead ? count / 2 : count;
    b.push_back(l == nullLead ? 1 : 0);
    b.push_back(static_cast<std::uint8_t>(n & 0xFF));
    b.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  // A slow wave with one sample beyond each limit.
  for (int i = 0; i < 200; ++i) {
    // The wave climbs from -400 to 380 in steps of 20 and starts over every 40 samples. Only 200
    // samples are supplied, whatever count the leads announce.
    const int v = i == 50 ? 1500 : i == 150 ? -32768 : (i % 40) * 20 - 400;
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

std::vector<Bytes> CmDeliverySeeds() {
  return {CmDeliverySeed(0, 4, 1, 2500, 0, 0),     CmDeliverySeed(1, 910, 1, 1000, 12, 0),
          CmDeliverySeed(2, 7280, 1, 3000, 0, 12), CmDeliverySeed(3, 6, 1, 7500, 0, 0),
          CmDeliverySeed(5, 2048, 1, 45000, 0, 0), CmDeliverySeed(6, 128, 2, 1250, 0, 0),
          CmDeliverySeed(12, 8190, 1, 100, 0, 0)};
}

// ---- stat_file: [area length][area][stat2009.dta], the files made by the statistics writer

std::vector<Bytes> StatSeeds() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("veltrum_stat_seeds_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TStatEntry e;
  // The statistics file is named after the year of the examination, so this year and the name
  // stat2009.dta read below must change together.
  e.ExamDate = EncodeDate(2009, 3, 1);
  e.BirthYear = 1950;
  e.Area = "NORTH";
  e.Doctor = "SMITH";
  e.ResultCodes = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AddStatInfo(dir, e);
  e.Area = "SOUTH";
  AddStatInfo(dir, e);
  Bytes file;
  ReadWholeFile(dir / "stat2009.dta", file);
  std::error_code ec;
  fs::remove_all(dir, ec);
  // The area's length goes into one byte, so an area may have at most 255 characters.
  auto seed = [](const std::string& area, const Bytes& f) {
    Bytes b{static_cast<std::uint8_t>(area.size())};
    b.insert(b.end(), area.begin(), area.end());
    b.insert(b.end(), f.begin(), f.end());
    return b;
  };
  // Dropping five bytes leaves the last record incomplete. The file must have at least five bytes
  // for this to be valid.
  Bytes cut(file.begin(), file.end() - 5);
  // The areas asked for differ from the stored NORTH and SOUTH in letter case or by spaces around
  // them, and EAST matches neither.
  return {seed("north", file), seed(" SOUTH ", file), seed("EAST", cut), seed("", Bytes{})};
}

}  // namespace

namespace {

// ---- orlix03: the buffer; orlix06: [directory length (16 bits)][directory][ECG]

cardiograph::TOrlixChannels SeedChannels(int n) {
  cardiograph::TOrlixChannels c;
  c.M = n;
  for (int ch = 0; ch < 8; ++ch)
    for (int j = 0; j < n; ++j) c.ch[ch].push_back(static_cast<std::int16_t>((j * 37 + ch * 100) % 4000 - 2000));
  return c;
}

std::vector<Bytes> Orlix03Seeds() {
  std::vector<Bytes> seeds;
  for (int n : {0, 1, 10, 1300}) seeds.push_back(cardiograph::EncodeOrlix03ECG(SeedChannels(n)));
  Bytes odd = cardiograph::EncodeOrlix03ECG(SeedChannels(20));
  // 35 is one byte short of a further 36-byte unit, the longest remainder possible.
  odd.resize(odd.size() + 35, 0x55);  // a size not a multiple of 36
  seeds.push_back(odd);
  return seeds;
}

std::vector<Bytes> Orlix06Seeds() {
  std::vector<Bytes> seeds;
  const std::vector<cardiograph::TOrlix06DirEntry> dirs[] = {
      {}, {{3, 46371.5}}, {{3, 46371.5}, {5, 46371.6}, {9, -1.25}}};
  // Three directories of 0, 1 and 3 entries, each with three ECG lengths, give nine seeds.
  for (const auto& d : dirs)
    for (int n : {0, 4, 1301}) {
      Bytes dir = cardiograph::EncodeOrlix06Directory(d);
      if (n == 4) dir.resize(dir.size() + 4, 0);  // a remainder shorter than an entry
      // The length is taken after the resize, so the four extra bytes count as directory. Taken
      // earlier, it would make the target read them as the start of the ECG.
      Bytes b{static_cast<std::uint8_t>(dir.size() & 0xFF), static_cast<std::uint8_t>(dir.size() >> 8)};
      b.insert(b.end(), dir.begin(), dir.end());
      const Bytes ecg = cardiograph::EncodeOrlix06ECG(SeedChannels(n));
      b.insert(b.end(), ecg.begin(), ecg.end());
      seeds.push_back(b);
    }
  return seeds;
}

// ---- temp12, tele_xml, tele_data_bin: the files of the simulated receiver and tele-ECG system

std::vector<Bytes> Temp12Seeds() {
  namespace sim = acquisition::sim;
  const auto ecg = std::make_unique<tarr>(sim::SimulatedEcg());
  std::vector<Bytes> seeds;
  for (auto f : {sim::TTeleFault::None, sim::TTeleFault::Truncated, sim::TTeleFault::Short})
    seeds.push_back(sim::Temp12Bytes(*ecg, f));
  seeds.push_back(sim::Temp12Numbered(60));
  return seeds;
}

std::vector<Bytes> TeleXmlSeeds() {
  namespace sim = acquisition::sim;
  // The first byte chooses the reader: 1 for a measurement document, 0 for a patient document.
  auto seed = [](std::uint8_t reader, const std::string& xml) {
    Bytes b{reader};
    Append(b, xml);
    return b;
  };
  std::vector<Bytes> seeds = {seed(1, sim::MeasurementXml("P0001", std::to_string(sim::TicksOf(2010, 3, 19, 14, 30)))),
                              seed(1, sim::MeasurementXml("../x", "12a")), seed(0, sim::PatientXml({}))};
  // The patient documents of the entity faults, as the simulated system writes them.
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("veltrum_tele_seeds_" + std::to_string(::getpid()));
  const auto ecg = std::make_unique<tarr>(sim::SimulatedEcg());
  for (auto f : {sim::TTeleFault::ExternalEntity, sim::TTeleFault::NestedEntities}) {
    std::string error;
    // An empty result means that no job was written, and then there is no document to read.
    if (!sim::WriteTeleJob(root, *ecg, f, error).empty()) {
      const Bytes doc = FileBytes(root / "Objects" / "P0001" / "DATA.xml");
      Bytes b{0};
      b.insert(b.end(), doc.begin(), doc.end());
      seeds.push_back(b);
    }
    // Removed after each fault, so that the next job does not meet the folders of the one before.
    fs::remove_all(root);
  }
  return seeds;
}

std::vector<Bytes> TeleDataBinSeeds() {
  namespace sim = acquisition::sim;
  const auto ecg = std::make_unique<tarr>(sim::SimulatedEcg());
  return {sim::DataBinBytes(*ecg, 8, 40), sim::DataBinBytes(*ecg, 9, 30, 5), sim::DataBinBytes(*ecg, 7, 3)};
}

// ---- store_journal: the bytes of a journal a store left. The target's folder holds dan.dta of two
// records of 7s and nothing else; the whole journal proves it belongs there (what the last-number files
// and slot 1 held, the passport the store wrote, a conclusion it was about to make) and is rolled back.
std::vector<Bytes> StoreJournalSeeds() {
  const Bytes before(142, 1), stored(142, 7);
  JournalEntry numbers{JournalEntry::kLastNumbers};
  numbers.store = 1;  // the folder counts no store as completed
  numbers.parts.resize(3);
  JournalEntry slot{JournalEntry::kSlot};
  slot.slot = 1;
  slot.parts.resize(10);
  // Size and digest are those of the 1s that the region entry below holds as its earlier content,
  // so the two entries agree about the first record.
  slot.parts[0] = {JournalPart::kFile, before.size(), ContentDigest(before)};
  // The region starts at byte 0 of a dan.dta of 2 * 142 = 284 bytes, two records. Undoing it puts
  // the 1s back over the first record's 7s.
  JournalEntry r{JournalEntry::kRegion, "dan.dta", 0, 2 * 142, true, before};
  r.now = stored;
  JournalEntry w{JournalEntry::kWholeFile, "d1.dta", 0, 0, false, {}};
  // The later state of d1.dta is given by size and digest instead of its bytes, so nowSize must be
  // the length of the content digested, here 3.
  w.after = JournalEntry::kDigest;
  w.nowSize = 3;
  w.nowDigest = ContentDigest(Bytes{1, 2, 3});
  const Bytes header(JournalHeader().begin(), JournalHeader().end());
  Bytes all = header;
  for (const JournalEntry& e : {numbers, slot, r, w}) {
    const Bytes one = EncodeJournalEntry(e);
    all.insert(all.end(), one.begin(), one.end());
  }
  Bytes cut = all;
  // Without its last three bytes the final entry is incomplete, as when writing a journal is
  // broken off.
  cut.resize(cut.size() - 3);
  return {header, all, cut};
}

}  // namespace

// Every name here needs a branch in Seeds and the reverse. A name without a branch gets an empty
// folder from the seed maker and fails the replay test, which demands at least one seed; a branch
// without a name is never written out.
const std::vector<std::string_view>& Targets() {
  static const std::vector<std::string_view> t = {"records",     "delta_code",  "pos_file",    "ini_profile",
                                                  "decision",    "catalog",     "wfdb_header", "wfdb_signals",
                                                  "rule_files",  "rule_source", "cm_delivery", "stat_file",
                                                  "orlix03",     "orlix06",     "temp12",      "tele_xml",
                                                  "tele_data_bin", "store_journal"};
  return t;
}

// Nothing is cached: each call builds the seeds anew, including the temporary files some builders
// need.
std::vector<Bytes> Seeds(std::string_view target) {
  if (target == "records") return RecordSeeds();
  if (target == "delta_code") return DeltaSeeds();
  if (target == "pos_file") return PosSeeds();
  if (target == "ini_profile") return IniSeeds();
  if (target == "decision") return DecisionSeeds();
  if (target == "catalog") return CatalogSeeds();
  if (target == "wfdb_header") return WfdbHeaderSeeds();
  if (target == "wfdb_signals") return WfdbSignalSeeds();
  if (target == "rule_files") return RuleFileSeeds();
  if (target == "rule_source") return RuleSourceSeeds();
  if (target == "cm_delivery") return CmDeliverySeeds();
  if (target == "stat_file") return StatSeeds();
  if (target == "orlix03") return Orlix03Seeds();
  if (target == "orlix06") return Orlix06Seeds();
  if (target == "temp12") return Temp12Seeds();
  if (target == "tele_xml") return TeleXmlSeeds();
  if (target == "tele_data_bin") return TeleDataBinSeeds();
  if (target == "store_journal") return StoreJournalSeeds();
  return {};
}

}  // namespace veltrum::fuzz

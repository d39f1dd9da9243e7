// veltrum-tool fill-archive DIR --count N [--seed S]: stores N made-up examinations in an existing archive,
// so that the catalogue and its filter can be tried and measured on a full-size archive.
// For speed the records are written in bulk with the record codecs (the per-examination files read whole,
// changed in memory and rewritten through a temporary file; one coded ECG written to each number), not one
// examination object save at a time. Numbers follow the last-number file, which is saved at the end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/exam_store.h"
#include "archive/delta_code.h"
#include "archive/glob.h"
#include "archive/last_num_check.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/message_box.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/rounding.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

namespace fs = std::filesystem;

// ---- A small seeded generator of our own (xorshift64*), the same sequence for the same seed everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    // splitmix64 of the seed, so that small seeds give unrelated sequences and 0 is allowed.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    s_ = (z ^ (z >> 31)) | 1;
  }
  std::uint64_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  /// 0 .. n-1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Percent(int p) { return Below(100) < p; }

 private:
  std::uint64_t s_;
};

// ---- Names (UTF-8 here, converted to the working code page when used).
constexpr std::string_view kSurnames[] = {
    "ИВАНОВ", "ПЕТРОВ", "СИДОРОВ", "СМИРНОВ", "КУЗНЕЦОВ", "ПОПОВ", "ВАСИЛЬЕВ", "СОКОЛОВ", "МИХАЙЛОВ", "НОВИКОВ",
    "ФЕДОРОВ", "МОРОЗОВ", "ВОЛКОВ", "АЛЕКСЕЕВ", "ЛЕБЕДЕВ", "СЕМЕНОВ", "ЕГОРОВ", "ПАВЛОВ", "КОЗЛОВ", "СТЕПАНОВ",
    "НИКОЛАЕВ", "ОРЛОВ", "АНДРЕЕВ", "МАКАРОВ", "НИКИТИН", "ЗАХАРОВ", "ЗАЙЦЕВ", "СОЛОВЬЕВ", "БОРИСОВ", "ЯКОВЛЕВ",
    "ГРИГОРЬЕВ", "РОМАНОВ", "ВОРОБЬЕВ", "СЕРГЕЕВ", "КУЗЬМИН", "ФРОЛОВ", "АЛЕКСАНДРОВ", "ДМИТРИЕВ", "КОРОЛЕВ",
    "ГУСЕВ", "КИСЕЛЕВ", "ИЛЬИН", "МАКСИМОВ", "ПОЛЯКОВ", "СОРОКИН", "ВИНОГРАДОВ", "КОВАЛЕВ", "БЕЛОВ", "МЕДВЕДЕВ",
    "АНТОНОВ", "ТАРАСОВ", "ЖУКОВ", "БАРАНОВ", "ФИЛИППОВ", "КОМАРОВ", "ДАВЫДОВ", "БЕЛЯЕВ", "ГЕРАСИМОВ", "БОГДАНОВ",
    "ОСИПОВ", "СЫСОЕВ", "МАТВЕЕВ", "ТИТОВ", "МАРКОВ", "МИРОНОВ", "КРЫЛОВ", "КУЛИКОВ", "КАРПОВ", "ВЛАСОВ", "МЕЛЬНИКОВ",
    "ДЕНИСОВ", "ГАВРИЛОВ", "ТИХОНОВ", "КАЗАКОВ", "АФАНАСЬЕВ", "ДАНИЛОВ", "САВЕЛЬЕВ", "ТИМОФЕЕВ", "ФОМИН", "ЧЕРНОВ",
    "АБРАМОВ", "МАРТЫНОВ", "ЕФИМОВ", "ФЕДОТОВ", "ЩЕРБАКОВ", "НАЗАРОВ", "КАЛИНИН", "ИСАЕВ", "ЧЕРНЫШЕВ", "БЫКОВ",
    "МАСЛОВ", "РОДИОНОВ", "КОНОВАЛОВ", "ЛАЗАРЕВ", "ВОРОНИН", "КЛИМОВ", "ФИЛАТОВ", "ПОНОМАРЕВ", "ГОЛУБЕВ",
    "КУДРЯВЦЕВ", "ПРОХОРОВ", "НАУМОВ", "ПОТАПОВ", "ЖУРАВЛЕВ", "ОВЧИННИКОВ", "ТРОФИМОВ", "ЛЕОНОВ", "СОБОЛЕВ",
    "ЕРМАКОВ", "КОЛЕСНИКОВ", "ГОНЧАРОВ", "ЕМЕЛЬЯНОВ", "НИКИФОРОВ", "ГРАЧЕВ", "КОТОВ", "ГРИШИН", "ЕФРЕМОВ",
    "АРХИПОВ", "ГРОМОВ", "КИРИЛЛОВ", "МАЛЫШЕВ", "ПАНОВ", "МОИСЕЕВ", "РУМЯНЦЕВ", "АКИМОВ", "КОНДРАТЬЕВ", "БИРЮКОВ",
    "ГОРБУНОВ", "АНИСИМОВ", "ЕРЕМИН", "ТИХОМИРОВ", "ГАЛКИН", "ЛУКЬЯНОВ", "МИХЕЕВ", "СКВОРЦОВ", "ЮДИН", "БЕЛОУСОВ",
    "НЕСТЕРОВ", "СИМОНОВ", "ПРОКОФЬЕВ", "ХАРИТОНОВ", "КНЯЗЕВ", "ЦВЕТКОВ", "ЛЕВИН", "МИТРОФАНОВ", "ВОРОНОВ", "АКСЕНОВ",
    "СОФРОНОВ", "МАЛЬЦЕВ", "ЛОГИНОВ", "ГОРШКОВ", "САВИН", "КРАСНОВ", "МАЙОРОВ", "ДЕМИДОВ", "ЕЛИСЕЕВ", "РЫБАКОВ",
    "САФОНОВ", "ПЛОТНИКОВ", "ДЕМИН", "ХОХЛОВ", "ФАДЕЕВ", "МОЛЧАНОВ", "ИГНАТОВ", "ЛИТВИНОВ", "ЕРШОВ", "УШАКОВ",
    "ДЬЯЧКОВ", "ЗАЙКИН", "ЛАПИН", "ЕЛКИН", "ЁЛКИН", "ЧАЙКИН", "КОВАЛЬСКИЙ", "ВИШНЕВСКИЙ", "ЗАВАДСКИЙ", "ШЕВЧЕНКО",
    "КОВАЛЬЧУК", "БОНДАРЕНКО", "ТКАЧЕНКО", "КРАВЧУК", "ЛЫСЕНКО", "КИМ", "ЦОЙ", "ГАЙДАР", "ШУБИН", "ЩУКИН"};
constexpr std::string_view kMaleInitials = "АБВГДЕИКЛМНОПРСТФЮЯ";
constexpr std::string_view kFemaleInitials = "АВГДЕЗИКЛМНОПРСТЮЯ";
constexpr std::string_view kDoctors[] = {"ЛЕБЕДЕВА Н.В.", "КОРОЛЕВ А.П.", "СМИРНОВА Е.И.", "ГРОМОВ В.С.",
                                         "ОРЛОВА Т.А.", "БЕЛОВ И.Н.", "ЖУКОВА О.М.", "ТИТОВ С.Г."};
constexpr std::string_view kAreas[] = {"ТЕРАПИЯ 1", "ТЕРАПИЯ 2", "КАРДИОЛОГИЯ", "ХИРУРГИЯ", "НЕВРОЛОГИЯ",
                                       "ПРОФОСМОТР", "СТАЦИОНАР", "УЧАСТОК 5", "УЧАСТОК 12", "ПОЛИКЛИНИКА"};

std::string_view Utf8Letter(std::string_view letters, int i) { return letters.substr(static_cast<std::size_t>(2 * i), 2); }
int Utf8LetterCount(std::string_view letters) { return static_cast<int>(letters.size() / 2); }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The female form of a surname as Russian surnames make it.
std::string FemaleSurname(std::string_view male) {
  if (EndsWith(male, "СКИЙ") || EndsWith(male, "ЦКИЙ")) {
    return std::string(male.substr(0, male.size() - 4)) + "АЯ";
  }
  if (EndsWith(male, "ОВ") || EndsWith(male, "ЕВ") || EndsWith(male, "ЁВ") || EndsWith(male, "ИН") ||
      EndsWith(male, "ЫН")) {
    return std::string(male) + "А";
  }
  return std::string(male);
}

// 1251 lower case of Cyrillic capitals (and Ё), the way a user types a name without the shift key.
std::string LowerCyrillic1251(std::string s) {
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0xC0 && c <= 0xDF) ch = static_cast<char>(c + 0x20);
    if (c == 0xA8) ch = static_cast<char>(0xB8);
  }
  return s;
}

// Surname and initials in 1251: mostly capitals, some entirely lower case, some with only the first capital.
std::string PatientName(Rng& rng, bool male) {
  const std::string_view base = kSurnames[rng.Below(static_cast<int>(std::size(kSurnames)))];
  const std::string surname = male ? std::string(base) : FemaleSurname(base);
  const std::string_view initials = male ? kMaleInitials : kFemaleInitials;
  const std::string_view first = Utf8Letter(initials, rng.Below(Utf8LetterCount(initials)));
  const std::string_view middle = Utf8Letter(kMaleInitials, rng.Below(Utf8LetterCount(kMaleInitials)));
  const std::string name = Ansi(surname + " " + std::string(first) + "." + std::string(middle) + ".");
  const int style = rng.Below(100);
  if (style < 10) return LowerCyrillic1251(name);
  if (style < 20) return name.substr(0, 1) + LowerCyrillic1251(name.substr(1));
  return name;
}

// ---- The archive files held in memory while they are filled.
struct ArchiveFiles {
  fs::path dir;
  std::int64_t size = 0;  // examinations, from dan.dta
  std::vector<std::uint8_t> dan, dan2, kat, dgn, otv;
  bool hasDan2 = false, hasOtv = false;
};

struct NamedBuffer {
  std::string_view name;
  std::vector<std::uint8_t>* bytes;
  std::size_t recordSize;
};

std::vector<NamedBuffer> Buffers(ArchiveFiles& a) {
  std::vector<NamedBuffer> r{{files::kDan, &a.dan, Ishod::kSize},
                             {files::kKat, &a.kat, katal::kSize},
                             {files::kDgnCodes, &a.dgn, Zaklu::kSize}};
  if (a.hasDan2) r.push_back({files::kDan2, &a.dan2, ishod_d::kSize});
  if (a.hasOtv) r.push_back({files::kOtv, &a.otv, Otved::kSize});
  return r;
}

void Refuse(int& exitCode, const std::string& text) {
  std::cerr << text << "\n";
  exitCode = kExitRefused;
}

// Reads the per-examination files whole; every one must hold the archive's size of records.
bool ReadArchive(const fs::path& dir, ArchiveFiles& a, int& exitCode) {
  for (std::string_view must : {files::kDan, files::kKat, files::kEkg2, files::kDgnCodes}) {
    if (!FileExistsInFolder(dir, must)) {
      Refuse(exitCode, "Папка " + dir.string() + " не является архивом: нет файла " + std::string(must));
      return false;
    }
  }
  a.dir = dir;
  a.hasDan2 = FileExistsInFolder(dir, files::kDan2);
  a.hasOtv = FileExistsInFolder(dir, files::kOtv);
  for (const NamedBuffer& b : Buffers(a)) {
    if (int s = ReadWholeFile(ResolveInFolder(dir, b.name), *b.bytes)) {
      Refuse(exitCode, "Не удалось прочитать файл " + std::string(b.name) + ": " + status::Text(s, status::Operation::File));
      return false;
    }
  }
  a.size = static_cast<std::int64_t>(a.dan.size() / Ishod::kSize);
  for (const NamedBuffer& b : Buffers(a)) {
    if (static_cast<std::int64_t>(b.bytes->size() / b.recordSize) < a.size) {
      Refuse(exitCode, "Файл " + std::string(b.name) + " короче архива (" + std::to_string(a.size) + " обследований)");
      return false;
    }
  }
  return true;
}

// ---- One examination.
struct Examination {
  std::int32_t number = 0;
  TDateTime date = 0;
};

template <class Rec>
void Put(std::vector<std::uint8_t>& bytes, std::int32_t number, const Rec& r) {
  r.Encode(bytes.data() + static_cast<std::size_t>(number - 1) * Rec::kSize);
}

void FillExamination(ArchiveFiles& a, const Examination& e, Rng& rng) {
  int y, m, d;
  DecodeDate(e.date, y, m, d);
  const bool male = rng.Percent(48);
  const int birthYear = std::min(y - 1, 1925 + rng.Below(85));
  Ishod ish;
  ish.FIO.Assign(AnsiToOemStr(PatientName(rng, male)));
  ish.Gr = static_cast<std::int16_t>(birthYear % 100);
  ish.POL.Assign(AnsiToOemStr(Ansi(male ? "М" : "Ж")));
  ish.ads = static_cast<std::int16_t>(105 + rng.Below(60));
  ish.add = static_cast<std::int16_t>(65 + rng.Below(30));
  ish.Mr.Assign(std::to_string(1000000000 + rng.Below(900000000)));
  if (!rng.Percent(5)) ish.Ucast.Assign(AnsiToOemStr(Ansi(kAreas[rng.Below(static_cast<int>(std::size(kAreas)))])));
  if (!rng.Percent(5)) ish.wrac.Assign(AnsiToOemStr(Ansi(kDoctors[rng.Below(static_cast<int>(std::size(kDoctors)))])));
  if (rng.Percent(10)) ish.Q.Assign(AnsiToOemStr(Ansi("повторно")));
  ish.rast_el = static_cast<std::int16_t>(8 * 60 + rng.Below(10 * 60));
  Put(a.dan, e.number, ish);

  katal kat = katal::Decode(a.kat.data() + static_cast<std::size_t>(e.number - 1) * katal::kSize);
  kat.Godv = static_cast<std::uint8_t>(y % 100);
  kat.Mesv = static_cast<std::uint8_t>(m);
  kat.DenV = static_cast<std::uint8_t>(d);
  Put(a.kat, e.number, kat);

  Zaklu z;
  const int codes = rng.Below(11);
  for (int k = 1; k <= codes; ++k) z.zakl[k] = static_cast<std::uint8_t>(1 + rng.Below(120));
  Put(a.dgn, e.number, z);

  if (a.hasDan2) {
    ishod_d ex{};  // no extended passport: the old one must not stay behind; a new examination's mark
    const std::uint8_t* old = a.dan2.data() + static_cast<std::size_t>(e.number - 1) * ishod_d::kSize;
    GiveNewExaminationMark(ex, TSlotPartBytes{0, {old, old + ishod_d::kSize}});
    Put(a.dan2, e.number, ex);
  }
  if (a.hasOtv) Put(a.otv, e.number, Otved::Default(e.number));
}

// ---- A synthetic 12-lead ECG (75 per minute): P, QRS and T as Gaussian bumps; units of 10 µV.
double Bump(int t, int centre, double amp, double width) {
  const double x = (t - centre) / width;
  return amp * std::exp(-0.5 * x * x);
}

double BeatSample(int t, double qrsScale) {
  const int phase = (t % 200) - 100;
  return Bump(phase, -45, 12, 8) + qrsScale * (Bump(phase, -5, -10, 2) + Bump(phase, 0, 100, 3) + Bump(phase, 6, -25, 2.5)) +
         Bump(phase, 70, 25, 14);
}

tarr3 SyntheticEcgCode() {
  static const double kChest[] = {-0.6, -0.2, 0.4, 0.9, 1.1, 0.8};  // V1..V6: R growing across the chest
  auto units = [](double v) { return static_cast<std::int16_t>(RoundHalfEven(v)); };
  tarr t{};
  // Only the stored leads; III and aVL are derived from them when the record is read.
  for (int i = 1; i <= ECGLen; ++i) {
    const double leadI = 0.6 * BeatSample(i, 1.0), leadII = BeatSample(i, 1.0);
    t[kLeadI][i] = units(leadI);
    t[kLeadII][i] = units(leadII);
    t[kLeadAVR][i] = units(-(leadI + leadII) / 2);
    t[kLeadAVF][i] = units(leadII - leadI / 2);
    for (int v = 0; v < 6; ++v) t[kLeadV1 + v][i] = units(BeatSample(i, kChest[v]));
  }
  tarr3 code{};
  EncodeMainECG(t, code);
  return code;
}

std::span<const std::uint8_t> CodeBytes(const tarr3& code) {
  return {reinterpret_cast<const std::uint8_t*>(&code), sizeof code};
}

// ---- Examinations this command did not make.

// The first planned number holding an examination of someone else's: a name in its passport and another
// ECG than the one this command stores (so a second run may replace the first run's examinations).
// 0 when there is none; `count` gets how many there are.
std::int32_t FirstForeignExamination(const ArchiveFiles& a, const std::vector<Examination>& exams, int& count) {
  const tarr3 ours = SyntheticEcgCode();
  const fs::path ekg2 = ResolveInFolder(a.dir, files::kEkg2);
  std::int32_t first = 0;
  count = 0;
  std::vector<std::uint8_t> stored(sizeof(tarr3));
  for (const Examination& e : exams) {
    const Ishod ish = Ishod::Decode(a.dan.data() + static_cast<std::size_t>(e.number - 1) * Ishod::kSize);
    if (codepage::Trim(ish.FIO.Str()).empty()) continue;
    if (ReadRecord(ekg2, e.number - 1, stored) == 0 && std::ranges::equal(stored, CodeBytes(ours))) continue;
    if (first == 0) first = e.number;
    ++count;
  }
  return first;
}

// ---- Writing.
int WriteEcgs(TExaminationStore& store, const ArchiveFiles& a, const std::vector<Examination>& exams) {
  const tarr3 code = SyntheticEcgCode();
  const std::span<const std::uint8_t> bytes = CodeBytes(code);
  const fs::path file = ResolveInFolder(a.dir, files::kEkg2);
  for (const Examination& e : exams) {
    if (int s = store.WriteRecord(file, e.number - 1, bytes)) return s;
  }
  return 0;
}

// One store: every examination's ECG, the record files, then the last number; a failure anywhere (a
// full disk) puts every file back as it was.
bool WriteArchive(ArchiveFiles& a, const std::vector<Examination>& exams, TPosObj& pos) {
  TExaminationStore store(a.dir);
  auto fail = [&store](std::string_view name, int s) {
    const std::string file = store.FailedFile().empty() ? std::string(name) : fs::path(store.FailedFile()).filename().string();
    store.Commit();  // puts everything back
    std::cerr << "Не удалось записать файл " << file << ": " << status::Text(s, status::Operation::File)
              << (store.PutBack() ? ". Архив оставлен без изменений.\n"
                                  : ". Вернуть архив к прежнему состоянию не удалось; это будет сделано при следующем "
                                    "открытии папки.\n");
    return false;
  };
  if (int s = store.Status()) return fail(files::kDan, s);
  if (int s = WriteEcgs(store, a, exams)) return fail(files::kEkg2, s);
  // dan.dta last of the record files: an examination shows in the catalogue only once its name is there.
  std::vector<NamedBuffer> buffers = Buffers(a);
  std::rotate(buffers.begin(), buffers.begin() + 1, buffers.end());
  for (const NamedBuffer& b : buffers) {
    if (int s = store.WriteWholeFile(ResolveInFolder(a.dir, b.name), *b.bytes)) return fail(b.name, s);
  }
  if (int s = store.SaveLastNum(pos)) return fail(files::kPos, s);
  if (int s = store.Commit()) return fail(files::kPos, s);
  return true;
}

// Numbers after the stored last number (the ring wraps to 1); dates run forward to today.
std::vector<Examination> PlanExaminations(TPosObj& pos, int count) {
  std::vector<Examination> exams(static_cast<std::size_t>(count));
  const int span = std::max(1, count / 40);  // about forty examinations a day
  const TDateTime today = Today();
  for (int i = 0; i < count; ++i) {
    pos.IncLastNum();
    exams[static_cast<std::size_t>(i)].number = pos.Num();
    exams[static_cast<std::size_t>(i)].date = today - span + 1 + static_cast<double>(static_cast<long long>(i) * span / count);
  }
  return exams;
}

struct FillArgs {
  std::string Dir;
  std::string Count;
  std::string Seed = "1";
  bool Overwrite = false;
};

template <class T>
bool ParseWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

void RunFillArchive(const FillArgs& args, int& exitCode) {
  int count = 0;
  std::uint64_t seed = 0;
  if (!ParseWhole(args.Seed, seed)) return Refuse(exitCode, "Зерно генератора должно быть целым неотрицательным числом, задано: " + args.Seed);
  ArchiveFiles a;
  if (!ReadArchive(args.Dir, a, exitCode)) return;
  if (!ParseWhole(args.Count, count) || count < 1 || count > a.size) {
    return Refuse(exitCode, "Число обследований должно быть целым числом от 1 до " + std::to_string(a.size) +
                                " (размер архива), задано: " + args.Count);
  }
  TPosObj pos;
  pos.SetPath(args.Dir);
  pos.SetMaxNum(static_cast<std::int32_t>(a.size));
  const LastNumCheck checked = CheckLastNum(pos, args.Dir);
  if (checked.replaced) Messages().Show(MessageKind::Warning, LastNumCheckText(checked));
  const std::vector<Examination> exams = PlanExaminations(pos, count);
  int foreign = 0;
  if (const std::int32_t first = FirstForeignExamination(a, exams, foreign); first != 0 && !args.Overwrite) {
    return Refuse(exitCode, "Команда заменила бы исследования, сделанные не ею: " + std::to_string(foreign) +
                                " (первое - номер " + std::to_string(first) + "); чтобы заменить их, задайте --overwrite");
  }
  Rng rng(seed);
  for (const Examination& e : exams) FillExamination(a, e, rng);
  if (!WriteArchive(a, exams, pos)) {
    exitCode = 1;
    return;
  }
  std::cout << "Записано обследований: " << count << ", номера " << exams.front().number << ".." << exams.back().number
            << "\n";
  exitCode = 0;
}

}  // namespace

void AddFillArchiveCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<FillArgs>();
  CLI::App* cmd = app.add_subcommand("fill-archive", "store N made-up examinations in an existing archive");
  cmd->add_option("DIR", args->Dir, "data folder made by make-archive")->required();
  cmd->add_option("--count", args->Count, "number of examinations, 1..archive size")->required();
  cmd->add_option("--seed", args->Seed, "seed of the generator (the same seed gives the same archive)");
  cmd->add_flag("--overwrite", args->Overwrite, "replace examinations this command did not make");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { RunFillArchive(*args, exitCode); });
  });
}

}  // namespace veltrum::tool

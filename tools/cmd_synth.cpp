// veltrum-tool synth DIR [options] --truth FILE.json: stores a synthetic 12-lead ECG with known truth as a
// new examination of the archive in DIR, exactly as a recording is stored, and prints its number.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/glob.h"
#include "archive/exam_store.h"
#include "archive/new_examination.h"
#include "archive/records.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/sex_letter.h"
#include "tools/exam_report.h"
#include "tools/tool_lock.h"
#include "simulation/synthesize.h"
#include "simulation/truth_json.h"
#include "simulation/ventricular_forms.h"
#include "simulation/verification_signal.h"

namespace veltrum::tool {
namespace {

struct SynthArgs {
  std::string Dir;
  std::string Truth;
  std::string Name = "SYNTH";
  // Holds only while Age is negative; otherwise RunSynth overwrites it.
  int BirthYear = 1960;
  int Age = -1;  ///< --age: the birth year is this year minus the age; -1: --birth-year holds
  std::string Sex = "М";
  bool Verification = false;  ///< --verification: the module test signal's amplitudes (and rate without --hr)
  // HeartRate alone can't tell a typed value from its default, so the callback records whether
  // --hr was on the command line.
  bool RateGiven = false;
  synth::SynthOptions Options;
};

// Returns nothing, so that RunSynth, itself void, can report and leave in a single return
// statement.
void Refuse(const std::string& utf8Message, int& exitCode) {
  std::cerr << utf8Message << "\n";
  exitCode = kExitRefused;
}

// All three files must be present. The test only looks for them, so it can run before the lock is
// taken.
bool IsArchive(const std::string& dir) {
  return FileExistsInFolder(dir, files::kKat) && FileExistsInFolder(dir, files::kEkg2) &&
         FileExistsInFolder(dir, files::kDan);
}

// Stored as a recording is: next number, passport, the ECG with its lead table, then the last number.
int StoreExamination(const SynthArgs& a, TSex sex, const synth::SynthResult& r, std::int32_t& num,
                     ReplacedExamination& replaced, std::string& failedFile) {
  TVeltrumECG_DB db;
  db.SetDBPath(a.Dir);
  PassportInput p;
  p.name = Ansi(a.Name);
  p.birthYear = a.BirthYear;
  p.sex = sex;
  // RunSynth also takes its range of birth years from Today(), so the check and the stored
  // passport go by the same calendar day.
  p.inputDate = Today();
  int n = 0;
  const int s = StoreNewExamination(db, r.Ecg, p, n, &r.Leads, &replaced, &failedFile);
  // Set whatever the status is, so the caller must check the status before using the number.
  num = n;
  return s;
}

int WriteTruth(const std::string& file, const synth::SynthTruth& t, std::int32_t num) {
  // The truth is serialised without the examination number, so its text is parsed again to add
  // that one key.
  nlohmann::json j = nlohmann::json::parse(synth::TruthToJson(t));
  j["exam"] = num;
  const std::string text = j.dump(1) + "\n";
  // Written as raw bytes: the text is already UTF-8 and goes to the file unchanged, with one
  // closing line feed.
  return WriteWholeFileAtomic(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Takes its arguments by value because it rewrites the birth year and the signal options.
void RunSynth(SynthArgs a, int& exitCode) {
  TSex sex = sMale;
  // Done before the range check, so a year derived from --age has to pass it too. In 2024 an age
  // of 60 gives 1964.
  if (a.Age >= 0) a.BirthYear = CurrentYear() - a.Age;
  if (!IsArchive(a.Dir)) return Refuse("Папка " + a.Dir + " не является архивом ЭКГ", exitCode);
  if (!ParseSex(a.Sex, sex)) return Refuse("Пол задаётся буквой М или Ж (M или F), задано: " + a.Sex, exitCode);
  int firstYear = 0, lastYear = 0;
  // The limits move with today's date, so a birth year accepted now may be refused in another
  // year.
  StorableBirthYears(Today(), firstYear, lastYear);
  if (a.BirthYear < firstYear || a.BirthYear > lastYear)
    return Refuse("Год рождения должен быть от " + std::to_string(firstYear) + " до " + std::to_string(lastYear) +
                      " (в паспорте хранятся две последние цифры года)",
                  exitCode);
  // Only these fields come from the preset; the other options keep what the command line gave.
  // UScale is replaced even when --u-scale was given, while an explicit --hr is kept.
  if (a.Verification) {
    const synth::SynthOptions v = synth::VerificationSignalOptions();
    a.Options.Sinus = v.Sinus;
    a.Options.UScale = v.UScale;
    if (!a.RateGiven) a.Options.HeartRate = v.HeartRate;
  }
  // Validated after the preset is merged, so the check sees the values that are really
  // synthesised.
  const std::string invalid = synth::ValidateSynthOptions(a.Options);
  if (!invalid.empty()) return Refuse(invalid, exitCode);
  // The result carries the ECG and its lead table, which go to the archive, and the truth, which
  // goes to the --truth file.
  const synth::SynthResult r = synth::Synthesize(a.Options);
  // One run at a time writes an archive's files; the lock is taken once the command line is accepted,
  // so a refused run leaves the folder as it was.
  const FolderLock lock(a.Dir);
  if (LockRefused(lock)) {
    exitCode = kExitLockNotHeld;
    return;
  }
  std::int32_t num = 0;
  ReplacedExamination replaced;
  std::string failedFile;
  const int stored = StoreExamination(a, sex, r, num, replaced, failedFile);
  // Leaving here keeps a truth file from being written for an examination that was not stored.
  if (stored != status::kOk) {
    std::cerr << "Обследование не сохранено: " << StoreFailureText(stored, failedFile) << "\n";
    exitCode = 1;
    return;
  }
  ReportReplaced(replaced);
  // A failed truth file sets exit code 1 without returning. The examination is already in the
  // archive by then, so its number is still printed.
  if (!a.Truth.empty() && WriteTruth(a.Truth, r.Truth, num) != status::kOk) {
    std::cerr << "Не удалось записать файл " << a.Truth << "\n";
    exitCode = 1;
  }
  std::cout << num << "\n";
}

// The options write into o while the command line is parsed, so o must live until then;
// AddSynthCommand passes a part of its shared SynthArgs. The ranges in the help texts are not
// checked at parsing: RunSynth passes the values to ValidateSynthOptions.
void AddRhythmOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option("--hr", o.HeartRate, "heart rate per minute, 30..250");
  cmd.add_option("--seed", o.Seed, "seed of the noise, spikes and irregular rhythms");
  // The delimiter splits one argument into elements, so 400,420,390 gives three intervals. The
  // beat and lead lists below are split the same way.
  cmd.add_option("--rr", o.RRList, "explicit RR intervals in samples (comma list)")->delimiter(',');
  cmd.add_option("--first-r", o.FirstR, "position of the first R (samples)");
  cmd.add_option("--arrhythmia", o.SinusArrhythmia, "sinus arrhythmia: relative swing of the interval");
  // Takes beat numbers, not sample positions: 3,7 names two beats.
  cmd.add_option("--pvc", o.Ventricular, "beat numbers of ventricular ectopic beats (comma list)")->delimiter(',');
  cmd.add_option("--pac", o.Supraventricular, "beat numbers of supraventricular ectopic beats")->delimiter(',');
  cmd.add_option("--interpolated", o.Interpolated, "beat numbers of interpolated ventricular beats")->delimiter(',');
  cmd.add_option("--junctional", o.Junctional, "beat numbers of junctional beats without P")->delimiter(',');
  cmd.add_option("--late-pvc", o.VentricularEscape, "beat numbers of ventricular beats in the sinus place")->delimiter(',');
  cmd.add_option("--wide-pac", o.WideSupraventricular, "supraventricular beats with a wide QRS")->delimiter(',');
  cmd.add_option("--second-pvc", o.SecondVentricular, "ventricular beats of the second form")->delimiter(',');
  cmd.add_option("--wide-pac-block", o.BlockFormSupraventricular, "wide supraventricular beats with the ventricular QRS and T")
      ->delimiter(',');
  cmd.add_option("--ectopic-p", o.EctopicAtrial, "beat numbers in the sinus place with the ectopic atrial P")->delimiter(',');
  cmd.add_option("--pause", o.Pauses, "beat numbers followed by a pause (comma list)")->delimiter(',');
  cmd.add_flag("--flutter", o.Flutter, "atrial flutter waves, no P");
  cmd.add_flag("--fib", o.Fibrillation, "atrial fibrillation: f waves, irregular RR, no P");
  cmd.add_flag("--block21", o.Block21, "2:1 block: a P without QRS between the beats");
  cmd.add_option("--wide-every", o.WideEvery, "every N-th beat with a wide QRS");
}

// Amplitudes are in units of 0.01 mV, so --hum 5 asks for 0.05 mV and --drift 20 for 0.2 mV per
// second.
void AddSignalOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option("--qrs-ms", o.QrsMs, "QRS width in ms, 60..160");
  cmd.add_option("--noise", o.Noise, "white noise deviation, units (100 = 1 mV)");
  cmd.add_option("--hum", o.Hum, "50 Hz mains hum amplitude, units");
  cmd.add_option("--wander", o.Wander, "base-line wander amplitude, units");
  cmd.add_option("--drift", o.Drift, "base-line drift, units per second");
  cmd.add_option("--drift-leads", o.DriftLeads, "lead numbers that drift (1, 2, 7..12); all when not given")
      ->delimiter(',');
  cmd.add_option("--spikes", o.Spikes, "number of one-sample spikes");
  cmd.add_option("--clip", o.Clip, "clip the recorded samples at +-UNITS");
  cmd.add_option("--channels", o.Channels, "channels recorded at once: 12 or 6 (two rows)");
  cmd.add_option("--ecg-type", o.EcgType, "ecg_type of the lead table (1: 2500 samples)");
}

void AddWaveFormOptions(CLI::App& cmd, synth::SynthOptions& o) {
  // The text is turned into the enumeration value while parsing. An unknown name therefore ends in
  // the parser's own error handling, before RunSynth and its Refuse are reached.
  cmd.add_option_function<std::string>(
      "--t-shape",
      [&o](const std::string& v) {
        if (!synth::ParseTShape(v, o.TWave))
          throw CLI::ValidationError("--t-shape", "форма T: table, positive, negative, biphasic или flat");
      },
      "T form: table, positive, negative, biphasic or flat");
  cmd.add_option("--u-scale", o.UScale, "scale of the U waves, 0..10 (0: none)");
  cmd.add_option("--flutter-period", o.FlutterPeriod, "samples per flutter wave, 20..100");
  cmd.add_option("--flutter-ratio", o.FlutterRatio, "N:1 conduction of the flutter waves, 1..8");
  cmd.add_option("--atrial-scale", o.AtrialWaveScale, "scale of the flutter and fibrillation waves");
}

// The form names are parsed here as in AddWaveFormOptions: a name that is not known throws during
// parsing, so RunSynth gets only forms that were recognised.
void AddFormOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option_function<std::string>(
      "--qrs-form",
      [&o](const std::string& v) {
        if (!synth::ParseQrsForm(v, o.QrsShape))
          throw CLI::ValidationError("--qrs-form", "форма QRS: table, rsr, qs или notched");
      },
      "QRS form of the conducted beats: table, rsr (rSR'), qs or notched");
  cmd.add_option("--qrs-form-leads", o.QrsFormLeads, "lead numbers (1, 2, 7..12) of the QRS form; all when not given")
      ->delimiter(',');
  cmd.add_option_function<std::string>(
      "--st-form",
      [&o](const std::string& v) {
        if (!synth::ParseStForm(v, o.StShape))
          throw CLI::ValidationError("--st-form", "форма ST: table, horizontal, upsloping, downsloping или kinked");
      },
      "ST form: table, horizontal, upsloping, downsloping or kinked");
  // Signed, in the same units as the noise: 20 is an elevation of 0.2 mV and -10 a depression of
  // 0.1 mV.
  cmd.add_option("--st-level", o.StLevel, "ST level at J of the form, units (+ elevation, - depression)");
  cmd.add_option("--p-in-t", o.PInT, "a P without QRS on every T, its apex at this part of the T (0..1)");
}

// Shared by --p-shape and --p-shapes, so both errors list the same names. A new shape has to be
// added here and in the two English help texts.
const char* const kPShapeHelp = "table, positive, negative, biphasic, notched, flat или absent";

void AddPWaveOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option("--pr-ms", o.PRMs, "PR interval in ms, 40..400");
  // With --pr-list 160,200 and --pr-ms 180, the first two beats ask for 160 and 200 ms and the
  // later ones for 180 ms.
  cmd.add_option("--pr-list", o.PRListMs, "PR of each beat in ms (comma list); later beats take --pr-ms")
      ->delimiter(',');
  cmd.add_option("--p-ms", o.PMs, "P duration in ms, 20..200");
  cmd.add_option_function<std::string>(
      "--p-shape",
      [&o](const std::string& v) {
        if (!synth::ParsePShape(v, o.PWave)) throw CLI::ValidationError("--p-shape", std::string("форма P: ") + kPShapeHelp);
      },
      "P form of every beat: table, positive, negative, biphasic, notched, flat or absent");
  // The function receives the whole list after splitting, not one name at a time, so the position
  // in the list is the beat's place.
  cmd.add_option_function<std::vector<std::string>>(
         "--p-shapes",
         [&o](const std::vector<std::string>& v) {
           // The list replaces what o held; without this the new shapes would be appended behind
           // the old ones and shift to later beats.
           o.PShapes.clear();
           for (const std::string& name : v) {
             synth::PShape s{};
             // The first unknown name stops the parsing, so a list cut short at that point never
             // reaches RunSynth.
             if (!synth::ParsePShape(name, s)) throw CLI::ValidationError("--p-shapes", std::string("форма P: ") + kPShapeHelp);
             o.PShapes.push_back(s);
           }
         },
         "P form of each beat (comma list); later beats take --p-shape")
      ->delimiter(',');
}

void AddConductionOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option("--atrial-rate", o.AtrialRate, "complete AV block: P waves at this rate per minute, apart from the QRS");
  // The zero is an element of the pattern, not an end mark: 160,220,300,0 asks for three conducted
  // P waves with a growing PR and then a blocked one, after which the pattern starts again.
  cmd.add_option("--conduction-pr", o.ConductionPR, "PR in ms of successive P waves, repeating; 0: blocked P (comma list)")
      ->delimiter(',');
  cmd.add_option("--delta-ms", o.DeltaMs, "pre-excitation: delta wave of this length before the QRS, PR shortened by it");
  // A part to take away, not a factor: 0.2 leaves every second QRS at 0.8 of its size.
  cmd.add_option("--alternans", o.Alternans, "every second QRS smaller by this part, 0..0.9");
  cmd.add_option("--limb-scale", o.LimbScale, "scale of every wave of the limb leads");
  cmd.add_option("--chest-scale", o.ChestScale, "scale of every wave of the chest leads");
  cmd.add_option("--axis", o.AxisDeg, "frontal QRS axis in degrees, -180..180");
}

// Forms that stand for a whole finding, and the QT of the beats.
void AddFindingOptions(CLI::App& cmd, synth::SynthOptions& o) {
  cmd.add_option_function<std::string>(
      "--bbb",
      [&o](const std::string& v) {
        if (!synth::ParseBundleBranchBlock(v, o.Bbb))
          throw CLI::ValidationError("--bbb", "блокада ножки: none, left или right");
      },
      "bundle-branch-block morphology: none, left or right (the QRS width stays --qrs-ms)");
  // At the standard 10 mm per mV, 35 mm is 3.5 mV, or 350 of the signal's units.
  cmd.add_option("--lvh-mm", o.LvhSokolowMm, "LVH voltages: S V1 + the larger R of V5, V6 in mm (0: the table's)");
  cmd.add_option("--st-leads", o.StLeads, "lead numbers (1, 2, 7..12) of the ST form; all when not given")
      ->delimiter(',');
  // In seconds, unlike the other intervals, which are in ms. With a QTc of 0.42 and an RR of 0.64
  // s, the root is 0.8 and the QT 0.336 s.
  cmd.add_option("--qtc", o.QTcS, "QT of the beats: QTc in seconds, QT = QTc * sqrt(RR)");
}

}  // namespace

void AddSynthCommand(CLI::App& app, int& exitCode) {
  // Shared with the callback, because the bound fields are written and read after this function
  // has returned.
  auto args = std::make_shared<SynthArgs>();
  CLI::App* cmd = app.add_subcommand("synth", "store a synthetic ECG with known truth as a new examination");
  cmd->add_option("DIR", args->Dir, "archive folder")->required();
  cmd->add_option("--truth", args->Truth, "write the truth of every beat and wave to this JSON file");
  cmd->add_option("--name", args->Name, "surname and initials");
  cmd->add_option("--birth-year", args->BirthYear, "year of birth");
  // excludes() looks up --birth-year by name, so that option must be added first. The range
  // applies only to a typed value: the default of -1 stays as the mark for no age, and it can't be
  // entered by hand.
  cmd->add_option("--age", args->Age, "age in years at the recording (sets the year of birth)")
      ->check(CLI::Range(0, 150))
      ->excludes("--birth-year");
  cmd->add_option("--sex", args->Sex, "М or Ж (M or F)");
  cmd->add_flag("--verification", args->Verification,
                "the test signal of a cardio module under verification (45 per minute unless --hr is given)");
  // The helpers all write into the same Options object, so an option name may be used in only one
  // of them.
  AddRhythmOptions(*cmd, args->Options);
  AddSignalOptions(*cmd, args->Options);
  AddWaveFormOptions(*cmd, args->Options);
  AddFormOptions(*cmd, args->Options);
  AddPWaveOptions(*cmd, args->Options);
  AddConductionOptions(*cmd, args->Options);
  AddFindingOptions(*cmd, args->Options);
  // Runs once the subcommand's options are parsed, so the count of --hr is final. cmd is a plain
  // pointer to an object owned by app, which must still exist at that point.
  cmd->callback([args, cmd, &exitCode] {
    args->RateGiven = cmd->count("--hr") > 0;
    RunSynth(*args, exitCode);
  });
}

}  // namespace veltrum::tool

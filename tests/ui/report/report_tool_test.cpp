// veltrum-tool report on record 1 of the annotated set: what it prints, the first PDF page checked by
// pixel facts at 254 dpi (10 pixels per millimetre), the RTF read back by LibreOffice, bad input refused.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <optional>

#include "external_programs.h"
#include "tests/support/shared_records.h"

using veltrum::ui::testing::HaveProgram;
using veltrum::ui::testing::ProgramRun;
using veltrum::ui::testing::RunProgram;
using veltrum::ui::testing::Scratch;

namespace {

constexpr int kDark = 100;  // black lines and the pulse; gray grid lines are about 128, silver 192

int Gray(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

// Runs of columns (or rows) whose pixels are all darker than `limit` along a band.
struct Run {
  int from = 0, to = 0;
  double Centre() const { return (from + to) / 2.0; }
};

std::vector<Run> DarkRuns(const std::vector<int>& profile, int limit) {
  std::vector<Run> runs;
  for (int i = 0; i < static_cast<int>(profile.size()); ++i) {
    if (profile[static_cast<std::size_t>(i)] >= limit) continue;
    if (!runs.empty() && runs.back().to == i - 1) runs.back().to = i;
    else runs.push_back({i, i});
  }
  return runs;
}

// The darkness of each column x0..x1 that 90 % of its rows y0..y1 reach: a grid line is dark in every row,
// the tall QRS of a true-amplitude record cross a column in most rows of a lead, but not in all.
std::vector<int> ColumnProfile(const QImage& img, int x0, int x1, int y0, int y1) {
  std::vector<int> out;
  for (int x = x0; x <= x1; ++x) {
    std::vector<int> v;
    for (int y = y0; y <= y1; ++y) v.push_back(Gray(img, x, y));
    const std::size_t k = v.size() * 9 / 10;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    out.push_back(v[k]);
  }
  return out;
}

// The median darkness of each row y0..y1 over columns x0..x1.
std::vector<int> RowProfile(const QImage& img, int y0, int y1, int x0, int x1) {
  std::vector<int> out;
  for (int y = y0; y <= y1; ++y) {
    std::vector<int> v;
    for (int x = x0; x <= x1; ++x) v.push_back(Gray(img, x, y));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    out.push_back(v[v.size() / 2]);
  }
  return out;
}

std::vector<int> Column(const QImage& img, int x, int y0, int y1) {
  std::vector<int> out;
  for (int y = y0; y <= y1; ++y) out.push_back(Gray(img, x, y));
  return out;
}

std::vector<int> Row(const QImage& img, int y, int x0, int x1) {
  std::vector<int> out;
  for (int x = x0; x <= x1; ++x) out.push_back(Gray(img, x, y));
  return out;
}

// The grid lines along a profile: the centres of runs lighter than white, with their darkest value.
struct GridLine {
  double centre = 0;
  int darkest = 255;
};
std::vector<GridLine> GridLines(const std::vector<int>& profile) {
  std::vector<GridLine> lines;
  for (const Run& r : DarkRuns(profile, 235)) {
    GridLine l{r.Centre(), 255};
    for (int i = r.from; i <= r.to; ++i) l.darkest = std::min(l.darkest, profile[static_cast<std::size_t>(i)]);
    lines.push_back(l);
  }
  return lines;
}

int Shade(int darkest) { return darkest < kDark ? 2 : darkest < 170 ? 1 : 0; }  // black, gray, silver

}  // namespace

class ReportToolTest : public QObject {
  Q_OBJECT

 private:
  Scratch scratch_;
  QString archive_;

  ProgramRun Tool(const QStringList& args) { return RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), args, 300000); }

  // Runs the report with options; returns its JSON and page 1 of the PDF at 254 dpi.
  std::optional<std::pair<QJsonObject, QImage>> Report(const QString& name, const QStringList& options) {
    const QString pdf = scratch_.File(name + QStringLiteral(".pdf"));
    QStringList args = {QStringLiteral("report"), archive_, QStringLiteral("1"), QStringLiteral("--pdf"), pdf,
                        QStringLiteral("--rtf"), scratch_.File(name + QStringLiteral(".rtf"))};
    args << options;
    const ProgramRun r = Tool(args);
    if (r.exitCode != 0) {
      qWarning("%s", r.err.constData());
      return std::nullopt;
    }
    const QString png = scratch_.File(name);
    const ProgramRun toppm = RunProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"),
                                                                     QStringLiteral("-f"), QStringLiteral("1"),
                                                                     QStringLiteral("-l"), QStringLiteral("1"),
                                                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    if (toppm.exitCode != 0) return std::nullopt;
    return std::make_pair(QJsonDocument::fromJson(r.out).object(), QImage(png + QStringLiteral(".png")));
  }

  // The grid origin (first black vertical line) in a band of rows well inside the grid.
  static std::vector<GridLine> VerticalLines(const QImage& img, int y0, int y1) {
    return GridLines(ColumnProfile(img, 0, img.width() - 1, y0, y1));
  }

  struct Pulse {
    double top = 0, bottom = 0, left = 0, right = 0;
  };
  // The calibration pulse next to the grid origin. Its rising edge at 1 mm is the first run of at least
  // 4 mm in that column (the page's pulse; the rhythm strip's lies lower, the header's glyphs are shorter);
  // the top and the foot are the first runs, at 1.5 and 0.5 mm, whose rows are dark across the plateau
  // or the foot (a trace crossing the column is not); the edges' centres are taken halfway up.
  static std::optional<Pulse> FindPulse(const QImage& img, double origin) {
    const int x0 = qRound(origin);
    const int limit = img.height() / 2;
    const auto edgeRuns = DarkRuns(Column(img, x0 + 10, 0, limit), kDark);
    const auto edge = std::find_if(edgeRuns.begin(), edgeRuns.end(), [](const Run& r) { return r.to - r.from >= 40; });
    if (edge == edgeRuns.end()) return std::nullopt;
    const auto level = [&](int x, int from, int to, int across0, int across1) -> std::optional<double> {
      for (const Run& r : DarkRuns(Column(img, x, 0, limit), kDark)) {
        if (r.to < from || r.from > to) continue;
        const auto row = Row(img, qRound(r.Centre()), across0, across1);
        if (std::all_of(row.begin(), row.end(), [](int v) { return v < kDark; })) return r.Centre();
      }
      return std::nullopt;
    };
    const auto top = level(x0 + 15, edge->from, edge->from + 8, x0 + 12, x0 + 18);
    if (!top) return std::nullopt;
    const auto bottom = level(x0 + 5, qRound(*top) + 20, edge->to, x0 + 2, x0 + 8);
    if (!bottom) return std::nullopt;
    std::vector<Run> edges;
    for (const Run& r : DarkRuns(Row(img, qRound((*top + *bottom) / 2), x0 + 3, x0 + 40), kDark))
      if (r.to - r.from >= 3) edges.push_back(r);
    if (edges.size() < 2) return std::nullopt;
    return Pulse{*top, *bottom, x0 + 3 + edges[0].Centre(), x0 + 3 + edges[1].Centre()};
  }

 private slots:
  void initTestCase() {
    if (!HaveProgram(QStringLiteral("pdftoppm"))) QSKIP("poppler-utils is not installed");
    if (const std::string missing = veltrum::test_support::MissingShared({"ludb/9.hea"}); !missing.empty()) QSKIP(missing.c_str());
    archive_ = scratch_.File(QStringLiteral("DTA"));
    const QString hea = QString::fromStdString(veltrum::test_support::SharedFile("ludb/9.hea").string());
    QCOMPARE(Tool({"make-archive", archive_, "--size", "3"}).exitCode, 0);
    QCOMPARE(Tool({"import-wfdb", archive_, hea, "--name", "LUDB"}).exitCode, 0);
  }

  void portraitPageByPixelFacts() {
    const auto report = Report(QStringLiteral("portrait"), {});
    QVERIFY(report);
    const auto& [json, img] = *report;
    // Two columns of 1000 samples, then the rhythm strip of II (a 12-channel record: no aVL strip).
    const QJsonArray pages = json[QStringLiteral("ecg_pages")].toArray();
    QVERIFY(pages.size() >= 2);
    QCOMPARE(pages[0].toObject()[QStringLiteral("samples")].toInt(), 1000);
    QCOMPARE(pages[0].toObject()[QStringLiteral("leads")].toArray()[0].toArray(),
             QJsonArray({1, 2, 3, 7, 8, 9}));
    QCOMPARE(pages[0].toObject()[QStringLiteral("leads")].toArray()[1].toArray(),
             QJsonArray({4, 5, 6, 10, 11, 12}));
    const QJsonObject strip = pages.last().toObject();
    QCOMPARE(strip[QStringLiteral("leads")].toArray()[0].toArray(), QJsonArray({2}));
    QCOMPARE(strip[QStringLiteral("samples")].toInt(), 2000);
    QVERIFY(json[QStringLiteral("pages")].toInt() >= 2);

    // A4 as Qt writes it, 595 x 842 pt: 2100 x 2970.4 px.
    QVERIFY2(std::abs(img.width() - 2100) <= 1 && std::abs(img.height() - 2970) <= 1, qPrintable(QStringLiteral("%1 x %2").arg(img.width()).arg(img.height())));
    // Vertical grid lines 10 px apart from the origin over the first column (100 mm): every fifth gray,
    // every 25th black (one a second at 25 mm/s).
    const std::vector<GridLine> lines = VerticalLines(img, 600, 900);
    QVERIFY(lines.size() > 100);
    const double origin = lines.front().centre;
    QVERIFY2(std::abs(origin - 50) <= 1.5, qPrintable(QString::number(origin)));  // inside the printable area, 5 mm
    QCOMPARE(Shade(lines.front().darkest), 2);
    int wrongShade = 0;
    for (int i = 1; i < 100; ++i) {
      QVERIFY2(std::abs(lines[static_cast<std::size_t>(i)].centre - origin - 10 * i) <= 1,
               qPrintable(QStringLiteral("line %1 at %2").arg(i).arg(lines[static_cast<std::size_t>(i)].centre)));
      const int want = i % 25 == 0 ? 2 : i % 5 == 0 ? 1 : 0;
      if (Shade(lines[static_cast<std::size_t>(i)].darkest) != want) ++wrongShade;
    }
    QCOMPARE(wrongShade, 0);
    // The calibration pulse: 1 mV = 100 px high, 1 mm = 10 px wide, its top on the trace area's top.
    const auto pulse = FindPulse(img, origin);
    QVERIFY(pulse);
    QVERIFY2(std::abs(pulse->bottom - pulse->top - 100) <= 1, qPrintable(QString::number(pulse->bottom - pulse->top)));
    QVERIFY2(std::abs(pulse->right - pulse->left - 10) <= 1, qPrintable(QString::number(pulse->right - pulse->left)));
    QVERIFY(std::abs(pulse->left - origin - 10) <= 1);
    // Horizontal lines 10 px apart from the trace area's top down, every fifth gray (rows where a flat
    // trace covers most columns are left out).
    const int top = qRound(pulse->top);
    int horizontal = 0;
    for (const GridLine& l : GridLines(RowProfile(img, top - 3, top + 600, qRound(origin + 400), qRound(origin + 700)))) {
      if (l.darkest < kDark) continue;
      const double k = (top - 3 + l.centre - pulse->top) / 10;
      QVERIFY2(std::abs(k - std::round(k)) <= 0.1, qPrintable(QString::number(k)));
      QCOMPARE(Shade(l.darkest), std::lround(k) % 5 == 0 ? 1 : 0);
      ++horizontal;
    }
    QVERIFY(horizontal > 45);

    // The column separator: a 0.5 mm black line 1000 samples = 100 mm from the trace origin.
    const auto seps = DarkRuns(ColumnProfile(img, qRound(origin) + 990, qRound(origin) + 1010, 600, 900), kDark);
    QCOMPARE(seps.size(), std::size_t{1});
    QVERIFY2(std::abs(qRound(origin) + 990 + seps[0].Centre() - origin - 1000) <= 1,
             qPrintable(QString::number(seps[0].Centre())));
    QVERIFY(seps[0].to - seps[0].from >= 3);
  }

  void halfGainHalvesThePulse() {
    const auto report = Report(QStringLiteral("gain1"), {QStringLiteral("--gain"), QStringLiteral("1")});
    QVERIFY(report);
    const QImage& img = report->second;
    const std::vector<GridLine> lines = VerticalLines(img, 200, 500);  // the half-height grid ends near row 590
    QVERIFY(!lines.empty());
    const double origin = lines.front().centre;
    const auto pulse = FindPulse(img, origin);
    QVERIFY(pulse);
    QVERIFY2(std::abs(pulse->bottom - pulse->top - 50) <= 1, qPrintable(QString::number(pulse->bottom - pulse->top)));
  }

  void landscapePage() {
    const auto report = Report(QStringLiteral("landscape"), {QStringLiteral("--landscape")});
    QVERIFY(report);
    const auto& [json, img] = *report;
    QVERIFY(std::abs(img.width() - 2970) <= 1 && std::abs(img.height() - 2100) <= 1);
    QCOMPARE(json[QStringLiteral("ecg_pages")].toArray()[0].toObject()[QStringLiteral("samples")].toInt(), 1400);
    const auto lines = VerticalLines(img, 500, 700);
    QVERIFY(lines.size() > 250);  // 280 mm of grid
  }

  void rtfReadByLibreOffice() {
    if (!HaveProgram(QStringLiteral("soffice"))) QSKIP("LibreOffice is not installed");
    const QString rtf = scratch_.File(QStringLiteral("portrait.rtf"));
    QVERIFY(QFile::exists(rtf));
    const QStringList args = {QStringLiteral("-env:UserInstallation=file://") + scratch_.File(QStringLiteral("profile")),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                              QStringLiteral("--outdir"), scratch_.File(QStringLiteral("out")), rtf};
    const ProgramRun r = RunProgram(QStringLiteral("soffice"), args, 240000);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QFile f(scratch_.File(QStringLiteral("out/portrait.html")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll()).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // Caption, conclusion heading, signature, then the table, in this order.
    qsizetype at = 0;
    for (const QString& text : {QStringLiteral("ВЕЛТРУМ-"), QStringLiteral("ЧСС="), QStringLiteral("КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"),
                                QStringLiteral("Подпись врача"), QStringLiteral("АМПЛИТУДЫ (мм 10 мм/мВ )"),
                                QStringLiteral("ДЛИТ(мс)")}) {
      const qsizetype found = html.indexOf(text, at);
      QVERIFY2(found >= 0, qPrintable(QStringLiteral("not found in order: ") + text));
      at = found;
    }
    // One picture per ECG page.
    const QJsonArray pages = Report(QStringLiteral("again"), {})->first[QStringLiteral("ecg_pages")].toArray();
    QCOMPARE(html.count(QRegularExpression(QStringLiteral("<img "))), pages.size());
  }

  // The disk fills while the PDF is written (no file of the run may grow beyond 64 KB): the run fails in
  // Russian and the report written earlier under that name is kept whole, with no temporary file beside it.
  void fullDiskKeepsTheEarlierPdf() {
    const QString pdf = scratch_.File(QStringLiteral("portrait.pdf"));
    QFile earlier(pdf);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    QVERIFY(before.size() > 64 * 1024);
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f 128; exec \"$0\" \"$@\"");
    const ProgramRun r = RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral(VELTRUM_TOOL_PATH),
                                                           QStringLiteral("report"), archive_, QStringLiteral("1"),
                                                           QStringLiteral("--pdf"), pdf});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("Документ напечатан не полностью")), r.err.constData());
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QVERIFY(earlier.readAll() == before);
    for (const QString& f : QDir(QFileInfo(pdf).path()).entryList(QDir::Files)) QVERIFY2(!f.endsWith(QStringLiteral(".tmp~")), qPrintable(f));
  }

  void badInputRefused() {
    const QString pdf = scratch_.File(QStringLiteral("refused.pdf"));
    const ProgramRun speed = Tool({"report", archive_, "1", "--pdf", pdf, "--speed", "30"});
    QCOMPARE(speed.exitCode, 2);
    QVERIFY(QString::fromUtf8(speed.err).contains(QStringLiteral("Скорость")));
    const ProgramRun outside = Tool({"report", archive_, "9", "--pdf", pdf});
    QCOMPARE(outside.exitCode, 2);
    const ProgramRun noPrinter = Tool({"report", archive_, "1", "--pdf", scratch_.File(QStringLiteral("no/such/dir.pdf"))});
    QCOMPARE(noPrinter.exitCode, 1);
    QVERIFY(!noPrinter.err.isEmpty());
    QVERIFY(!QFile::exists(pdf));
  }
};

QTEST_MAIN(ReportToolTest)
#include "report_tool_test.moc"

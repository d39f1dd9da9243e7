/*
 * Turns RTF bytes into a RichDocument in one forward pass. Lexer cuts the input into tokens, and
 * Reader::Handle applies them to a stack of group states, whose top says where text goes and how
 * it looks. Characters gather in runText_, runs in para_, and finished paragraphs go to the
 * document or, by way of cellParas_, row_ and rows_, to a table that is built once its rows are
 * complete. Font, colour and style tables must precede the text that uses them, because a run's
 * style is settled while it is read.
 */
#include "ui/document/rtf_reader.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/document/rtf_codepage.h"
#include "ui/document/rtf_writer.h"

namespace veltrum::ui {
namespace {

// ---- Tokens.

struct Token {
  // End is the default, so a token that ReadControl leaves unset, as for a backslash in the last
  // byte, stops the reading loop.
  enum Kind { End, Open, Close, Word, Symbol, Hex, Char } kind = End;
  std::string word;       // control word without the backslash
  bool hasParam = false;
  int param = 0;
  unsigned char byte = 0;  // Hex: the byte; Symbol: the character after the backslash; Char: the byte
};

// Holds a view, so the bytes must outlive the lexer. It does not know about raw data: after \bin
// the Reader has to call Take at once, or the data would be read as braces and text.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Bare line ends are layout of the file and are passed over. This also lets a backslash before
  // "\r\n" give one paragraph mark: ReadControl uses up the '\r', and the '\n' is dropped here.
  Token Next() {
    while (pos_ < s_.size() && (s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
    Token t;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_++];
    if (c == '{') t.kind = Token::Open;
    else if (c == '}') t.kind = Token::Close;
    else if (c == '\\') ReadControl(t);
    else {
      t.kind = Token::Char;
      t.byte = static_cast<unsigned char>(c);
    }
    return t;
  }

  /// The next n bytes as they stand (the data of \binN), fewer at the end of the input.
  std::string_view Take(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap.
    n = std::min(n, s_.size() - pos_);
    const std::string_view r = s_.substr(pos_, n);
    pos_ += n;
    return r;
  }

 private:
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void ReadControl(Token& t) {
    if (pos_ >= s_.size()) return;  // a lone backslash at the end
    const char c = s_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      if (c == '\'') {
        ReadHex(t);
      } else if (c == '\r' || c == '\n') {
        t.kind = Token::Word;  // a backslash before a line end is a paragraph mark
        t.word = "par";
      } else {
        t.kind = Token::Symbol;
        t.byte = static_cast<unsigned char>(c);
      }
      return;
    }
    t.kind = Token::Word;
    while (pos_ < s_.size() && IsLetter(s_[pos_])) {
      // Letters beyond 32 are still consumed, so the tail of an overlong word does not turn up as
      // text.
      if (t.word.size() < 32) t.word += s_[pos_];
      ++pos_;
    }
    ReadParam(t);
    // One space delimits the word and is part of it; a second space is text.
    if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  void ReadParam(Token& t) {
    bool negative = false;
    // A minus counts only before a digit. In "\b-x" it stays in the input and becomes text.
    if (pos_ + 1 < s_.size() && s_[pos_] == '-' && IsDigit(s_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    long long v = 0;
    int digits = 0;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
      // Digits after the tenth are consumed but not added, which keeps v well inside long long:
      // 99999999999 is read as 9999999999 and then clamped to 2147483647.
      if (digits < 10) v = v * 10 + (s_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    if (digits == 0) return;
    t.hasParam = true;
    v = std::clamp(negative ? -v : v, static_cast<long long>(INT32_MIN), static_cast<long long>(INT32_MAX));
    t.param = static_cast<int>(v);
  }

  // Takes up to two digits and stops at the first other character, which is left as text: \'4z
  // gives byte 4, then "z". Without a digit the byte is 0, which Text drops in the body.
  void ReadHex(Token& t) {
    t.kind = Token::Hex;
    int v = 0;
    for (int i = 0; i < 2 && pos_ < s_.size(); ++i) {
      const int h = HexValue(s_[pos_]);
      if (h < 0) break;
      v = v * 16 + h;
      ++pos_;
    }
    t.byte = static_cast<unsigned char>(v);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// ---- State of a group.

enum class Dest { Body, FontTable, ColorTable, StyleSheet, StyleEntry, Picture, Skip };

// Equality is the cache test in RunStyle, so a field that affects the look of a run must take part
// in it. 24 half-points are 12 points, and charStyle -1 means that no style was named.
struct CharState {
  int font = 0;
  int halfPoints = 24;
  bool bold = false;
  bool italic = false;
  int color = 0;
  int charStyle = -1;
  bool operator==(const CharState&) const = default;
};

// \pard replaces the whole struct, so table membership, page break and borders last until then or
// until the group closes.
struct ParaState {
  int style = 0;
  ParaAlignment alignment = ParaAlignment::Left;
  bool inTable = false;
  bool pageBreakBefore = false;
  bool borderTop = false, borderBottom = false, borderLeft = false, borderRight = false;
};

// Copied when a group opens and dropped when it closes; this is how formatting set inside braces
// ends with them.
struct GroupState {
  Dest dest = Dest::Body;
  CharState chars;
  ParaState para;
  int unicodeSkip = 1;
};

struct FontEntry {
  QString name;
  int codepage = 0;
};

struct FileStyle {
  bool isChar = false;
  int number = 0;
  QString name;
};

// Only the right edge is stored, in twips; the left one follows from the cell before. The
// background is a colour table number, -1 for none.
struct CellDef {
  int right = 0;
  bool hFirst = false, hNext = false, vFirst = false, vNext = false;
  int background = -1;
};

// A definition and a cell belong together by index. The two lists may differ in length, so code
// that pairs them has to check the index.
struct RowData {
  std::vector<CellDef> defs;
  std::vector<std::vector<Paragraph>> cells;
};

struct PictureData {
  std::string kind;
  int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
  QByteArray data;
  int pendingNibble = -1;
};

constexpr int kMaxCellsPerRow = 64;
constexpr int kColumnTolerance = 20;  // twips: edges closer than this are one grid line
// twips: far beyond any page; a cell edge is held within it so the sums of the column grid stay in range.
constexpr int kMaxCellEdge = 1000000;

// Destinations whose content is not text of the document.
bool IsSkippedDestination(const std::string& w) {
  static const char* kSkip[] = {"info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
                                "footerf", "footnote", "annotation", "pntext", "pntxta", "pntxtb", "txe", "xe", "tc",
                                "listtable", "listoverridetable", "revtbl", "filetbl", "nonshppict", "fldinst",
                                "template", "objdata", "rsidtbl", "generator", "xmlnstbl", "themedata",
                                "colorschememapping", "latentstyles", "datastore", "shpinst", "pgdsctbl", "bkmkstart",
                                "bkmkend", "comment", "docvar", "userprops"};
  return std::any_of(std::begin(kSkip), std::end(kSkip), [&](const char* s) { return w == s; });
}

// Serves one input: tables, counters and the open paragraph are not reset between reads. The sheet
// is held by reference and must outlive the Reader.
class Reader {
 public:
  Reader(const StyleSheet& sheet, RtfLooks looks) : sheet_(sheet), ourNames_(RtfStyleNames(sheet)), looks_(looks) {
    // The state at the bottom makes G() valid before the first brace. CloseGroup never removes it.
    stack_.emplace_back();
  }

  RtfReadResult Read(std::string_view bytes) {
    RtfReadResult r;
    if (bytes.substr(0, 5) != "{\\rtf") return r;
    r.isRtf = true;
    Lexer lex(bytes);
    for (Token t = lex.Next(); t.kind != Token::End; t = lex.Next()) Handle(t, lex);
    // The open paragraph goes first, since it may itself close the table; then a table that ends
    // the input is written, and only then is the document moved out.
    EndParagraph(/*atEnd=*/true);
    FlushTable();
    r.document = std::move(doc_);
    r.skipped = std::move(skipped_);
    r.sheet = sheet_;
    // Must keep the order of ownLooks_: runs already carry sheet size + index as their style
    // number.
    r.sheet.textStyles.insert(r.sheet.textStyles.end(), ownLooks_.begin(), ownLooks_.end());
    return r;
  }

 private:
  GroupState& G() { return stack_.back(); }
  const GroupState& G() const { return stack_.back(); }

  void Note(const QString& what) {
    if (!skipped_.contains(what)) skipped_ << what;
  }

  // ---- Dispatch.

  void Handle(const Token& t, Lexer& lex) {
    // Counts braces inside a group that is too deep, leaving the stack alone. The group sets 1, a
    // group within it makes 2, and two closes bring it back to 0, after which tokens are handled
    // again.
    if (overflow_ > 0) {
      if (t.kind == Token::Open) ++overflow_;
      if (t.kind == Token::Close) --overflow_;
      return;
    }
    switch (t.kind) {
      case Token::Open: OpenGroup(); return;
      case Token::Close: CloseGroup(); return;
      case Token::Word: Word(t, lex); return;
      case Token::Symbol: SymbolChar(t.byte); return;
      case Token::Hex: ByteChar(t.byte, /*escaped=*/true); return;
      case Token::Char: ByteChar(t.byte, /*escaped=*/false); return;
      case Token::End: return;
    }
  }

  void OpenGroup() {
    if (static_cast<int>(stack_.size()) >= kRtfMaxDepth) {
      overflow_ = 1;
      Note(QStringLiteral("groups nested deeper than %1").arg(kRtfMaxDepth));
      return;
    }
    // The new group starts with the formatting and the destination of the one around it, so a
    // plain group inside a skipped one is skipped too.
    GroupState copy = G();
    stack_.push_back(copy);
    ignorableNext_ = false;
    firstInGroup_ = true;
  }

  void CloseGroup() {
    if (stack_.size() <= 1) return;  // an unbalanced brace: nothing to close
    const Dest d = G().dest;
    // The finishing calls need the group still on the stack: FinishPicture reads its paragraph
    // state and that of its parent.
    if (d == Dest::Picture) FinishPicture();
    if (d == Dest::StyleEntry) FinishStyleEntry();
    if (d == Dest::FontTable && !fontName_.isEmpty()) FinishFontEntry();
    stack_.pop_back();
    unicodePending_ = 0;
  }

  void Word(const Token& t, Lexer& lex) {
    const bool first = firstInGroup_;
    firstInGroup_ = false;
    // Comes before the test for Skip because the raw bytes must be taken in any destination; a '}'
    // among them would otherwise close a group. A missing or negative length takes nothing.
    if (t.word == "bin") {
      Binary(lex.Take(t.hasParam && t.param > 0 ? static_cast<std::size_t>(t.param) : 0));
      return;
    }
    if (G().dest == Dest::Skip) return;
    if (DestinationWord(t, first)) return;
    switch (G().dest) {
      case Dest::FontTable: FontWord(t); return;
      case Dest::ColorTable: ColorWord(t); return;
      case Dest::StyleSheet:
      case Dest::StyleEntry: StyleWord(t); return;
      case Dest::Picture: PictureWord(t); return;
      default: BodyWord(t); return;
    }
  }

  // Words that open a destination of their own; true when handled.
  bool DestinationWord(const Token& t, bool first) {
    if (!first) return false;  // a destination always opens its group; elsewhere the word is plain
    const std::string& w = t.word;
    if (w == "fonttbl") return SetDest(Dest::FontTable);
    if (w == "colortbl") return SetDest(Dest::ColorTable);
    if (w == "stylesheet") return SetDest(Dest::StyleSheet);
    if (w == "pict") {
      picture_ = PictureData{};
      return SetDest(Dest::Picture);
    }
    if (w == "shppict" || w == "shprslt" || w == "fldrslt" || w == "result") {
      // The inherited destination stays and the mark of \* is cleared, so the \pict inside
      // {\*\shppict{\pict ...}} is still reached.
      ignorableNext_ = false;  // containers of text or pictures we read
      return true;
    }
    // Tested before the ignorable mark, so an entry such as {\*\cs10 Name;} is read as a style in
    // spite of its star.
    if (G().dest == Dest::StyleSheet) {
      SetDest(Dest::StyleEntry);
      styleEntry_ = FileStyle{};
      styleName_.clear();
      return false;  // the word itself (\s, \cs, ...) is read by StyleWord
    }
    // After \*, a word not handled above means that the whole group may be dropped.
    if (IsSkippedDestination(w) || ignorableNext_) {
      Note(QStringLiteral("group \\%1").arg(QString::fromStdString(w)));
      return SetDest(Dest::Skip);
    }
    return false;
  }

  bool SetDest(Dest d) {
    G().dest = d;
    ignorableNext_ = false;
    return true;
  }

  void SymbolChar(unsigned char c) {
    if (c == '*') {
      // firstInGroup_ stays set, so the word after \* still counts as the first of its group.
      ignorableNext_ = true;
      return;
    }
    firstInGroup_ = false;
    switch (c) {
      case '\\': case '{': case '}': ByteChar(c, true); return;
      case '~': Text(u'\u00A0'); return;
      case '_': Text(u'\u2011'); return;
      case '-': return;  // optional hyphen
      case ':': return;
      case '|': return;
      default: return;
    }
  }

  // ---- Text.

  int CodePage() const {
    // The font's own page wins over the document's. A font that is unknown or has page 0 falls
    // back to \ansicpg, or to 1252 without one.
    const auto it = fonts_.find(G().chars.font);
    if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    return docCodePage_;
  }

  void ByteChar(unsigned char b, bool escaped) {
    firstInGroup_ = false;
    if (unicodePending_ > 0) {
      --unicodePending_;
      return;
    }
    const Dest d = G().dest;
    if (d == Dest::Picture) {
      // Picture data are plain hex digits, so an escaped byte is no part of them.
      if (!escaped) PictureHex(b);
      return;
    }
    const char16_t c = b < 0x80 ? char16_t(b) : rtf::FromCodePage(CodePage(), b);
    if (d == Dest::FontTable) {
      if (b == ';') FinishFontEntry();
      else fontName_ += QChar(c);
      return;
    }
    if (d == Dest::StyleEntry) {
      if (b != ';') styleName_ += QChar(c);
      return;
    }
    if (d == Dest::ColorTable) {
      if (b == ';') ColorSeparator();
      return;
    }
    if (d != Dest::Body) return;
    if (c == 0xFFFD && b >= 0x80) Note(QStringLiteral("bytes outside the code page"));
    Text(c);
  }

  void Text(char16_t c) {
    if (G().dest != Dest::Body) return;
    if (c < 0x20 && c != u'\t' && c != u'\n') return;  // control characters are no text
    const CharState& cs = G().chars;
    const int style = RunStyle(cs);
    // The collected text must be flushed while runStyle_ still holds its old value, as FlushRun
    // stores the text under that style.
    if (style != runStyle_ && !runText_.isEmpty()) FlushRun();
    runStyle_ = style;
    runText_ += QChar(c);
    paraHasContent_ = true;
    afterPicture_ = false;
  }

  // ---- Control words of the body.

  void BodyWord(const Token& t) {
    const std::string& w = t.word;
    const int p = t.param;
    CharState& cs = G().chars;
    ParaState& ps = G().para;
    if (w == "ansicpg" && t.hasParam) docCodePage_ = p;
    else if (w == "deff") defaultFont_ = p;
    else if (w == "uc") G().unicodeSkip = std::clamp(p, 0, 8);
    else if (w == "u" && t.hasParam) {
      // The parameter is a signed 16-bit number: -3913 stands for 61623, which is U+F0B7. A
      // character beyond 16 bits arrives as two such words, and its halves join again in runText_.
      Text(static_cast<char16_t>(p < 0 ? p + 65536 : p));
      unicodePending_ = G().unicodeSkip;
    } else if (w == "plain") cs = CharState{defaultFont_};
    else if (w == "f") cs.font = p;
    else if (w == "fs") cs.halfPoints = t.hasParam ? std::clamp(p, 1, 3276) : 24;
    else if (w == "b") cs.bold = !t.hasParam || p != 0;
    else if (w == "i") cs.italic = !t.hasParam || p != 0;
    else if (w == "cf") cs.color = p;
    else if (w == "cs") cs.charStyle = p;
    else if (w == "pard") ps = ParaState{};
    else if (w == "s") ps.style = p;
    else if (w == "ql") ps.alignment = ParaAlignment::Left;
    else if (w == "qc") ps.alignment = ParaAlignment::Center;
    else if (w == "qr") ps.alignment = ParaAlignment::Right;
    else if (w == "qj") ps.alignment = ParaAlignment::Justify;
    else if (w == "intbl") ps.inTable = true;
    else if (w == "pagebb") ps.pageBreakBefore = true;
    else if (w == "box") ps.borderTop = ps.borderBottom = ps.borderLeft = ps.borderRight = true;
    else if (w == "brdrt") ps.borderTop = true;
    else if (w == "brdrb") ps.borderBottom = true;
    else if (w == "brdrl") ps.borderLeft = true;
    else if (w == "brdrr") ps.borderRight = true;
    else TextWordOrTable(t);
  }

  // Takes the words that BodyWord does not know; those unknown here too are ignored. \line becomes
  // a '\n' within the run, whereas \par ends the paragraph.
  void TextWordOrTable(const Token& t) {
    static const std::map<std::string, char16_t> kChars = {
        {"tab", u'\t'},         {"line", u'\n'},         {"emdash", u'\u2014'},    {"endash", u'\u2013'},
        {"bullet", u'\u2022'},  {"lquote", u'\u2018'},   {"rquote", u'\u2019'},    {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},  {"qmspace", u'\u2005'}};
    const std::string& w = t.word;
    if (const auto it = kChars.find(w); it != kChars.end()) Text(it->second);
    else if (w == "par" || w == "sect") EndParagraph(false);
    else if (w == "page") PageBreak();
    else if (w == "cell" || w == "nestcell") EndCell();
    else if (w == "row") EndRow();
    else if (w == "trowd") StartRowDefinition();
    else if (w == "cellx") AddCellDefinition(t.param);
    else if (w == "clmgf") cellDef_.hFirst = true;
    else if (w == "clmrg") cellDef_.hNext = true;
    else if (w == "clvmgf") cellDef_.vFirst = true;
    else if (w == "clvmrg") cellDef_.vNext = true;
    else if (w == "clcbpat") cellDef_.background = t.param;
    else if (w == "brdrw" && t.hasParam) lastBorderWidth_ = t.param;
    else if (w == "brdrcf") lastBorderColor_ = t.param;
    else if (w == "object") Note(QStringLiteral("embedded object data"));
  }

  // ---- Paragraphs.

  int RunStyle(const CharState& cs) {
    // Text asks for every character, so the last answer is kept. It also depends on the font,
    // colour and style tables, which is why the code that fills them resets the cache.
    if (styleCache_ && styleCache_->first == cs) return styleCache_->second;
    const int style = FindRunStyle(cs);
    styleCache_ = std::make_pair(cs, style);
    return style;
  }

  // A style number is believed only if the file's style sheet gives it the name our sheet has for
  // it; otherwise the look decides. ourNames_ lists paragraph styles before text styles: with a
  // base of 20 and 5 paragraph styles, \cs23 is text style 3, and its name is entry 8.
  int FindRunStyle(const CharState& cs) {
    const int ours = cs.charStyle - RtfTextStyleBase(sheet_);
    if (ours >= 0 && ours < static_cast<int>(sheet_.textStyles.size())) {
      const auto it = fileStyles_.find({true, cs.charStyle});
      if (it != fileStyles_.end() && it->second == ourNames_.value(static_cast<qsizetype>(sheet_.paraStyles.size()) + ours)) {
        return ours;
      }
    }
    TextStyle look;
    if (const auto f = fonts_.find(cs.font); f != fonts_.end()) look.fontName = f->second.name;
    look.size = cs.halfPoints / 2.0;
    look.bold = cs.bold;
    look.italic = cs.italic;
    // Colour numbers start at 1, and 0 is the automatic colour, so \cf1 is colors_[0]. Numbers
    // outside the table give black.
    look.color = (cs.color > 0 && cs.color <= static_cast<int>(colors_.size())) ? colors_[static_cast<std::size_t>(cs.color - 1)]
                                                                              : QColor(Qt::black);
    return looks_ == RtfLooks::Own ? OwnLookStyle(look) : NearestTextStyle(sheet_, look);
  }

  // The style of the sheet or of the looks added so far that looks exactly so, else a new one.
  int OwnLookStyle(TextStyle look) {
    // The name is left out of the comparison, as a look read from a file has none yet.
    const auto same = [&look](const TextStyle& s) {
      return s.fontName == look.fontName && s.size == look.size && s.bold == look.bold && s.italic == look.italic &&
             s.color == look.color;
    };
    const auto base = std::find_if(sheet_.textStyles.begin(), sheet_.textStyles.end(), same);
    if (base != sheet_.textStyles.end()) return static_cast<int>(base - sheet_.textStyles.begin());
    const auto own = std::find_if(ownLooks_.begin(), ownLooks_.end(), same);
    const int first = static_cast<int>(sheet_.textStyles.size());
    if (own != ownLooks_.end()) return first + static_cast<int>(own - ownLooks_.begin());
    // Once the limit is reached, further looks fall back to the nearest style of the sheet, so the
    // result's sheet cannot grow without bound.
    if (static_cast<int>(ownLooks_.size()) >= kRtfMaxOwnLooks) return NearestTextStyle(sheet_, look);
    look.name = QStringLiteral("Look ") + QString::number(ownLooks_.size() + 1);
    ownLooks_.push_back(look);
    // With 10 styles in the sheet, the first new look gets number 10 and the name "Look 1".
    return first + static_cast<int>(ownLooks_.size()) - 1;
  }

  // Works like FindRunStyle, but the file's number is used directly as the index. Without a
  // matching name, alignment and frame decide, and only a border on all four sides counts as a
  // frame.
  int ParagraphStyle(const ParaState& ps) const {
    if (ps.style >= 0 && ps.style < static_cast<int>(sheet_.paraStyles.size())) {
      const auto it = fileStyles_.find({false, ps.style});
      if (it != fileStyles_.end() && it->second == ourNames_.value(ps.style)) {
        return ps.style;
      }
    }
    ParaStyle look;
    look.alignment = ps.alignment;
    look.border = ps.borderTop && ps.borderBottom && ps.borderLeft && ps.borderRight;
    return NearestParaStyle(sheet_, look);
  }

  void FlushRun() {
    if (!runText_.isEmpty()) para_.Append(runText_, runStyle_);
    runText_.clear();
  }

  void PageBreak() {
    // The open paragraph has to end before the flag is set, since EndParagraph would use up the
    // flag and put the break before the text that precedes \page.
    if (paraHasContent_) EndParagraph(false);
    pendingPageBreak_ = true;
  }

  // Ends the paragraph being read: into the current cell inside a table, else into the document.
  void EndParagraph(bool atEnd) {
    // Flushing first makes para_.runs show whether the paragraph has text, which the tests below
    // rely on.
    FlushRun();
    const ParaState& ps = G().para;
    if (para_.runs.empty() && (atEnd || afterPicture_)) {  // the paragraph mark of a picture's own paragraph
      afterPicture_ = false;
      return;
    }
    // An empty paragraph keeps the style in force as an empty run, so the blank line retains its
    // font size.
    if (para_.runs.empty()) para_.Append(QString(), RunStyle(G().chars));
    para_.paraStyle = ParagraphStyle(ps);
    // At the end of the input a leftover paragraph goes to the document, even if marked as table
    // text.
    if (ps.inTable && !atEnd) {
      // Has to run before the push: a filled cellParas_ tells it that the table has already begun.
      TakePageBreakForTable();
      cellParas_.push_back(std::move(para_));
    } else {
      // The first paragraph outside a table completes it, so the table lands before that
      // paragraph.
      FlushTable();
      // An empty paragraph with nothing but a bottom border stands for a horizontal rule.
      const bool isRule = ps.borderBottom && !ps.borderTop && !ps.borderLeft && !ps.borderRight &&
                          para_.PlainText().isEmpty();
      para_.pageBreakBefore = ps.pageBreakBefore || pendingPageBreak_;
      pendingPageBreak_ = false;
      if (isRule) doc_.AddBreak();
      else doc_.Items().emplace_back(std::move(para_));
    }
    para_ = Paragraph{};
    paraHasContent_ = false;
  }

  // ---- Tables.

  void TakePageBreakForTable() {
    // True only before the first content of a table. A waiting page break then moves to the table
    // as a whole and not to a paragraph in a cell.
    if (rows_.empty() && row_.cells.empty() && cellParas_.empty()) {
      tablePageBreak_ = pendingPageBreak_;
      pendingPageBreak_ = false;
    }
  }

  void StartRowDefinition() {
    // The cells stay. A file may repeat the definition between the last \cell and \row, and then
    // only the edges are replaced, not the text already read.
    row_.defs.clear();
    cellDef_ = CellDef{};
    lastBorderWidth_ = 0;
    lastBorderColor_ = 0;
  }

  void AddCellDefinition(int right) {
    if (static_cast<int>(row_.defs.size()) >= kMaxCellsPerRow) {
      Note(QStringLiteral("table cells beyond %1 in a row").arg(kMaxCellsPerRow));
      return;
    }
    // The first cell of the first row sets the frame for the whole table. Border words precede
    // their \cellx, so the last values seen are those of this cell.
    if (rows_.empty() && row_.defs.empty()) {
      tableBorderWidth_ = lastBorderWidth_;
      tableBorderColor_ = lastBorderColor_;
    }
    cellDef_.right = std::clamp(right, -kMaxCellEdge, kMaxCellEdge);
    row_.defs.push_back(cellDef_);
    // Merge and background words apply to the next \cellx alone.
    cellDef_ = CellDef{};
  }

  void EndCell() {
    FlushRun();
    if (paraHasContent_ || !para_.runs.empty()) {
      // Text closed by \cell belongs to the cell even where \intbl is missing. Without this,
      // EndParagraph would send it to the document and end the table.
      G().para.inTable = true;
      EndParagraph(false);
    }
    // Needed for a table whose first cell is empty, where EndParagraph was not called.
    TakePageBreakForTable();
    // A cell that holds one empty paragraph holds none.
    if (cellParas_.size() == 1 && cellParas_.front().PlainText().isEmpty()) cellParas_.clear();
    if (row_.cells.size() < kMaxCellsPerRow) row_.cells.push_back(std::move(cellParas_));
    cellParas_.clear();
  }

  void EndRow() {
    FlushRun();
    // Paragraphs that ended without a \cell form a last cell of the row.
    if (!cellParas_.empty()) EndCell();
    rows_.push_back(std::move(row_));
    row_ = RowData{};
    row_.defs = rows_.back().defs;  // a row without its own definition repeats the last one
  }

  void FlushTable() {
    // A row whose \row is missing still counts if it has at least one finished cell.
    if (!row_.cells.empty()) EndRow();
    if (rows_.empty()) return;
    doc_.AddTable(BuildTable());
    rows_.clear();
    row_ = RowData{};
  }

  // Gathers the right edges of all rows into one set of columns, so rows with different widths
  // share a grid. Each edge is compared with the last one kept: of 1000, 1015 and 1030, the second
  // falls within the tolerance of 20 and is dropped, while the third is 30 away and starts a
  // column.
  std::vector<int> GridEdges() const {
    std::vector<int> edges;
    for (const auto& r : rows_) {
      for (std::size_t i = 0; i < r.cells.size(); ++i) {
        // A cell without a definition is taken to be 1000 twips wide, counted from the edge before
        // it.
        edges.push_back(i < r.defs.size() ? r.defs[i].right : (edges.empty() ? 0 : edges.back()) + 1000);
      }
    }
    std::sort(edges.begin(), edges.end());
    std::vector<int> grid;
    for (const int e : edges) {
      if (grid.empty() || e - grid.back() > kColumnTolerance) grid.push_back(e);
    }
    if (static_cast<int>(grid.size()) > kMaxCellsPerRow) grid.resize(kMaxCellsPerRow);
    return grid;
  }

  static int ColumnOf(const std::vector<int>& grid, int right) {
    for (std::size_t c = 0; c < grid.size(); ++c) {
      // Allows the same tolerance as GridEdges, so the dropped edge 1015 finds the column of 1000.
      // Edges beyond a shortened grid go to the last column.
      if (right <= grid[c] + kColumnTolerance) return static_cast<int>(c);
    }
    return static_cast<int>(grid.size()) - 1;
  }

  Table BuildTable() {
    const std::vector<int> grid = GridEdges();
    Table t(static_cast<int>(rows_.size()), std::max<int>(1, static_cast<int>(grid.size())));
    // A pixel at 96 dpi is 1440 / 96 = 15 twips, so \brdrw30 gives 2 pixels.
    t.borderWidth = tableBorderWidth_ / 15.0;
    if (tableBorderColor_ > 0 && tableBorderColor_ <= static_cast<int>(colors_.size())) {
      t.borderColor = colors_[static_cast<std::size_t>(tableBorderColor_ - 1)];
    }
    t.pageBreakBefore = tablePageBreak_;
    tablePageBreak_ = false;
    // origin[r][c]: the cell whose text (r, c) shows; spans grow as merged cells are met.
    std::vector<std::vector<std::pair<int, int>>> origin(rows_.size(), std::vector<std::pair<int, int>>(static_cast<std::size_t>(t.cols), {-1, -1}));
    std::map<std::pair<int, int>, std::pair<int, int>> span;  // origin -> (rows, cols)
    // Rows go from top to bottom, because a vertical merge looks up its origin in the row above.
    for (int r = 0; r < t.rows; ++r) PlaceRow(t, r, grid, origin, span);
    // Unmerged cells are in the map with 1 × 1, which Merge ignores.
    for (const auto& [o, s] : span) t.Merge(o.first, o.second, s.first, s.second);
    return t;
  }

  // Assigns each cell of a row to grid columns col..end and to an origin, the cell that will hold
  // its text. A continuation takes the origin from its left neighbour or from the row above; if
  // there is none, it stands as a cell of its own.
  void PlaceRow(Table& t, int r, const std::vector<int>& grid, std::vector<std::vector<std::pair<int, int>>>& origin,
                std::map<std::pair<int, int>, std::pair<int, int>>& span) {
    RowData& row = rows_[static_cast<std::size_t>(r)];
    int col = 0;
    std::pair<int, int> lastOrigin{-1, -1};
    for (std::size_t i = 0; i < row.cells.size() && col < t.cols; ++i) {
      const CellDef def = i < row.defs.size() ? row.defs[i] : CellDef{grid.empty() ? 0 : grid.back()};
      // A cell takes at least one column, even if its edge lies left of where it starts. This
      // keeps col moving forward.
      const int end = std::max(col, ColumnOf(grid, def.right));
      std::pair<int, int> o{r, col};
      if (def.hNext && lastOrigin.first >= 0) o = lastOrigin;
      else if (def.vNext && r > 0 && origin[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(col)].first >= 0) o = origin[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(col)];
      for (int c = col; c <= end; ++c) origin[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = o;
      auto& s = span[o];
      // The span grows to reach the current cell. For an origin at (0, 0), a continuation in row 1
      // that ends in column 0 gives 1 - 0 + 1 = 2 rows and 0 - 0 + 1 = 1 column.
      s.first = std::max({s.first, 1, r - o.first + 1});
      s.second = std::max({s.second, 1, end - o.second + 1});
      auto& paras = t.Cell(o.first, o.second).paragraphs;
      for (auto& p : row.cells[i]) {
        // Text found in a merged-away cell is added to the origin and not lost; its empty
        // paragraphs would only add blank lines there.
        if (o == std::pair<int, int>{r, col} || !p.PlainText().isEmpty()) paras.push_back(std::move(p));
      }
      if (def.background > 0 && def.background <= static_cast<int>(colors_.size())) t.background = colors_[static_cast<std::size_t>(def.background - 1)];
      lastOrigin = o;
      col = end + 1;
    }
  }

  // ---- Font table, colour table, style sheet.

  void FontWord(const Token& t) {
    if (t.word == "f") {
      // Closes an entry that came without its ';' before the next font number replaces its own.
      if (!fontName_.isEmpty()) FinishFontEntry();
      fontNumber_ = t.param;
    } else if (t.word == "fcharset") {
      fontCodePage_ = rtf::CodePageOfCharset(t.param);
    } else if (t.word == "cpg" && t.hasParam) {
      fontCodePage_ = t.param;
    }
  }

  void FinishFontEntry() {
    // A later entry with the same number replaces the earlier one. The code page is cleared
    // afterwards so that it does not pass to the next font.
    fonts_[fontNumber_] = FontEntry{fontName_.trimmed(), fontCodePage_};
    styleCache_.reset();
    fontName_.clear();
    fontCodePage_ = 0;
  }

  void ColorWord(const Token& t) {
    if (t.word == "red") red_ = t.param;
    else if (t.word == "green") green_ = t.param;
    else if (t.word == "blue") blue_ = t.param;
  }

  // Each entry ends with ';'; the first one (before the first ';') is the reader's automatic colour.
  void ColorSeparator() {
    // In "{\colortbl;\red255;}" the first ';' stores nothing and the second stores red as
    // colors_[0], the colour of \cf1. Components are held to 0..255 because a file may give any
    // number.
    if (colorSeenFirst_) colors_.emplace_back(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255));
    colorSeenFirst_ = true;
    red_ = green_ = blue_ = 0;
    styleCache_.reset();
  }

  void StyleWord(const Token& t) {
    if (t.word == "s") styleEntry_ = FileStyle{false, t.param, {}};
    else if (t.word == "cs") styleEntry_ = FileStyle{true, t.param, {}};
    else if (t.word == "ts" || t.word == "ds") styleEntry_.number = -1;  // table and section styles
  }

  void FinishStyleEntry() {
    // A negative number marks an entry that is neither a paragraph nor a character style.
    if (styleEntry_.number >= 0) fileStyles_[{styleEntry_.isChar, styleEntry_.number}] = styleName_.trimmed();
    styleCache_.reset();
  }

  // ---- Pictures.

  void PictureWord(const Token& t) {
    const std::string& w = t.word;
    if (w == "pngblip" || w == "jpegblip" || w == "emfblip" || w == "wmetafile" || w == "dibitmap" || w == "wbitmap" ||
        w == "macpict" || w == "pmmetafile") {
      picture_.kind = w;
    } else if (w == "picw") picture_.picw = t.param;
    else if (w == "pich") picture_.pich = t.param;
    else if (w == "picwgoal") picture_.goalw = t.param;
    else if (w == "pichgoal") picture_.goalh = t.param;
    else if (w == "picscalex") picture_.scalex = t.param;
    else if (w == "picscaley") picture_.scaley = t.param;
  }

  // Pairs digits across calls, since line ends and spaces may fall between them: '8' waits in
  // pendingNibble, and '9' completes the byte 0x89. Other characters are passed over.
  void PictureHex(unsigned char b) {
    int v = -1;
    if (b >= '0' && b <= '9') v = b - '0';
    else if (b >= 'a' && b <= 'f') v = b - 'a' + 10;
    else if (b >= 'A' && b <= 'F') v = b - 'A' + 10;
    if (v < 0) return;
    if (picture_.pendingNibble < 0) {
      picture_.pendingNibble = v;
    } else {
      picture_.data.append(static_cast<char>(picture_.pendingNibble * 16 + v));
      picture_.pendingNibble = -1;
    }
  }

  void Binary(std::string_view data) {
    // In other destinations the bytes have been consumed and are dropped.
    if (G().dest == Dest::Picture) picture_.data.append(data.data(), static_cast<qsizetype>(data.size()));
  }

  void FinishPicture() {
    const bool readable = picture_.kind == "pngblip" || picture_.kind == "jpegblip";
    QImage img;
    // Other kinds leave the image null, as broken data does, and are then noted as skipped.
    if (readable) img.loadFromData(picture_.data);
    if (img.isNull()) {
      Note(QStringLiteral("picture \\%1").arg(QString::fromStdString(picture_.kind.empty() ? "unknown" : picture_.kind)));
      return;
    }
    // A group inside \pict inherits the Picture destination and also ends up here. Its parent is
    // no Body, so it adds no picture of its own.
    if (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::Body) return;
    if (G().para.inTable) {
      Note(QStringLiteral("pictures in table cells"));
      return;
    }
    // Without a goal size a pixel counts as 15 twips, that is 96 dpi. The lower bound of 1 on the
    // scale keeps wTwips above zero for the division below.
    const double wTwips = (picture_.goalw > 0 ? picture_.goalw : img.width() * 15.0) * std::clamp(picture_.scalex, 1, 1000) / 100.0;
    const double hTwips = (picture_.goalh > 0 ? picture_.goalh : img.height() * 15.0) * std::clamp(picture_.scaley, 1, 1000) / 100.0;
    // The resolution follows from the width and the height is then fitted to it: 400 pixels over
    // 3000 twips are 192 dpi, and a height of 1500 twips becomes 200 pixels.
    const double dpi = img.width() * 1440.0 / wTwips;
    const int h = std::max(1, static_cast<int>(std::lround(hTwips * dpi / 1440.0)));
    auto drawing = std::make_shared<PageDrawing>(img.width(), h, dpi);
    drawing->AddImage(QRectF(0, 0, img.width(), h), img);
    FlushRun();
    // Text before the picture in the same paragraph becomes a paragraph of its own, and takes a
    // waiting page break with it.
    if (!para_.runs.empty()) EndParagraph(false);
    // Repeated here because EndParagraph runs only if there was text; the table must still come
    // before the picture.
    FlushTable();
    doc_.AddPicture(std::move(drawing), ParagraphStyle(G().para));
    if (pendingPageBreak_ || G().para.pageBreakBefore) doc_.PageBreakBeforeLast();
    pendingPageBreak_ = false;
    paraHasContent_ = false;
    // Tells EndParagraph that the next \par, if no text comes first, belongs to the picture and
    // adds no blank line.
    afterPicture_ = true;
  }

  const StyleSheet& sheet_;
  const QStringList ourNames_;
  const RtfLooks looks_;
  // Numbered after the sheet's text styles; entries are only appended, so a number given to a run
  // stays right.
  std::vector<TextStyle> ownLooks_;
  std::vector<GroupState> stack_;
  int overflow_ = 0;
  bool ignorableNext_ = false;
  bool firstInGroup_ = false;
  int unicodePending_ = 0;
  int docCodePage_ = 1252;
  int defaultFont_ = 0;

  std::map<int, FontEntry> fonts_;
  QString fontName_;
  int fontNumber_ = 0;
  int fontCodePage_ = 0;
  std::vector<QColor> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSeenFirst_ = false;
  std::map<std::pair<bool, int>, QString> fileStyles_;
  FileStyle styleEntry_;
  QString styleName_;

  RichDocument doc_;
  Paragraph para_;
  QString runText_;
  int runStyle_ = 0;
  bool paraHasContent_ = false;
  bool pendingPageBreak_ = false;
  bool afterPicture_ = false;
  // Holds the last character state and its style, empty after a change to a table it depends on.
  std::optional<std::pair<CharState, int>> styleCache_;

  std::vector<RowData> rows_;
  // The row being read, together with the definition that later rows inherit.
  RowData row_;
  CellDef cellDef_;
  std::vector<Paragraph> cellParas_;
  bool tablePageBreak_ = false;
  int lastBorderWidth_ = 0;
  int lastBorderColor_ = 0;
  int tableBorderWidth_ = 0;
  int tableBorderColor_ = 0;

  PictureData picture_;
  QStringList skipped_;
};

}  // namespace

RtfReadResult ReadRtf(std::string_view bytes, const StyleSheet& sheet, RtfLooks looks) {
  // A new Reader for each call starts from a clear state.
  return Reader(sheet, looks).Read(bytes);
}

}  // namespace veltrum::ui

// The DIALOG and DIALOGEX statements: parsed into the templates the dialog manager reads
// (win/dialog.h), with Windows' resource compiler's default styles for each control
// statement.
#include <string>
#include <vector>

#include "Compiler.h"
#include "TemplateBytes.h"

namespace kx2rc {
namespace {

// A class or title: text, or an ordinal written as 0xFFFF and the number.
struct NameField {
  bool ordinal = false;
  uint16_t value = 0;
  std::u16string text;

  void Write(Bytes& out) const {
    if (ordinal) {
      out.Word(0xFFFF);
      out.Word(value);
    } else {
      out.Text(text);
    }
  }
};

// The predefined classes the templates name by ordinal.
bool PredefinedClass(const std::string& upper, uint16_t* ordinal) {
  // Matching is an exact compare against upper-case names, so callers pass text through Upper
  // first. On a miss, *ordinal is left untouched and false is returned, which lets callers fall
  // back to a text class name.
  static const std::pair<const char*, uint16_t> kClasses[] = {
      {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  for (const auto& [name, value] : kClasses) {
    if (upper == name) {
      *ordinal = value;
      return true;
    }
  }
  return false;
}

// Builds an ordinal field. Its text stays empty and is never written, since Write takes the
// ordinal branch.
NameField ClassOrdinal(uint16_t value) { return NameField{true, value, {}}; }

}  // namespace

// Everything one control statement yields, in the order WriteControl emits it. Coordinates and id
// are held as the 32-bit values Expr returns.
struct Compiler::Control {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  uint32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  NameField className;
  NameField text;
};

namespace {

// Every control statement ORs its own defaults onto this. For example, DEFPUSHBUTTON gets
// 0x50000000 | 0x00010000 | 0x1 = 0x50010001.
constexpr uint32_t kChildVisible = 0x50000000;  // WS_CHILD | WS_VISIBLE
constexpr uint32_t kTabStop = 0x00010000, kGroup = 0x00020000, kBorder = 0x00800000;

// A statement with a text, and the class and style it stands for.
struct TextStatement {
  const char* word;
  uint16_t classOrdinal;
  uint32_t style;
};
// Each low value is the SS_ or BS_ type of the statement, matching the tables in Symbols.cpp.
// RADIOBUTTON, GROUPBOX and AUTORADIOBUTTON get no tab stop, and the three text statements get
// WS_GROUP instead of WS_TABSTOP.
constexpr TextStatement kTextStatements[] = {
    {"LTEXT", 0x82, kGroup | 0x0},
    {"CTEXT", 0x82, kGroup | 0x1},
    {"RTEXT", 0x82, kGroup | 0x2},
    {"PUSHBUTTON", 0x80, kTabStop | 0x0},
    {"DEFPUSHBUTTON", 0x80, kTabStop | 0x1},
    {"CHECKBOX", 0x80, kTabStop | 0x2},
    {"AUTOCHECKBOX", 0x80, kTabStop | 0x3},
    {"RADIOBUTTON", 0x80, 0x4},
    {"STATE3", 0x80, kTabStop | 0x5},
    {"AUTO3STATE", 0x80, kTabStop | 0x6},
    {"GROUPBOX", 0x80, 0x7},
    {"AUTORADIOBUTTON", 0x80, 0x9},
    {"PUSHBOX", 0x80, kTabStop | 0xA},
};
// Statements without a text.
constexpr TextStatement kPlainStatements[] = {
    {"EDITTEXT", 0x81, kTabStop | kBorder},  // ES_LEFT
    {"COMBOBOX", 0x85, kTabStop | 0x1},      // CBS_SIMPLE
    {"LISTBOX", 0x83, kBorder | 0x1},        // LBS_NOTIFY
    {"SCROLLBAR", 0x84, 0x0},                // SBS_HORZ
};

}  // namespace

// What a dialog's head says: its place, its options and the defaults they change.
struct Compiler::DialogHead {
  uint32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t helpId = 0;
  // A STYLE option replaces this whole value. The CAPTION and FONT bits are ORed in only after all
  // options are read, so they survive a STYLE that leaves them out.
  uint32_t style = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
  uint32_t exStyle = 0;
  bool hasCaption = false, hasFont = false;
  std::u16string caption, face;
  // Weight, italic and charSet reach the template only in DIALOGEX, where charSet starts at 1
  // unless FONT gives one.
  uint32_t points = 0, weight = 0, italic = 0, charSet = 1;
  NameField menu, className;
  bool hasMenu = false, hasClass = false;
};

namespace {

// `controls` becomes the item-count word of the head. Dialog has already refused more than 0xFFFF
// controls, so the count fits.
void WriteHead(const Compiler::DialogHead& head, bool extended, size_t controls, Bytes& out) {
  if (extended) {
    // The extended head starts with version 1 and the 0xFFFF signature, and puts the help id and
    // extended style before the style. The plain head writes style first, then extended style.
    out.Word(1);
    out.Word(0xFFFF);
    out.Dword(head.helpId);
    out.Dword(head.exStyle);
    out.Dword(head.style);
  } else {
    out.Dword(head.style);
    out.Dword(head.exStyle);
  }
  out.Word(static_cast<uint32_t>(controls));
  out.Word(head.x);
  out.Word(head.y);
  out.Word(head.cx);
  out.Word(head.cy);
  // A zero word means no menu; the class below follows the same rule.
  if (head.hasMenu)
    head.menu.Write(out);
  else
    out.Word(0);
  if (head.hasClass)
    head.className.Write(out);
  else
    out.Word(0);
  // The caption is written even when no CAPTION option was given, so the field is always present.
  out.Text(head.caption);
  if (head.hasFont) {
    out.Word(head.points);
    if (extended) {
      out.Word(head.weight);
      // Italic goes in the low byte and the character set in the high byte. For example, italic 1
      // with charSet 1 gives 0x0101.
      out.Word((head.italic & 0xFF) | ((head.charSet & 0xFF) << 8));
    }
    out.Text(head.face);
  }
}

void WriteControl(const Compiler::Control& c, bool extended, Bytes& out) {
  // Each control item starts on a four-byte boundary, after the head or after the previous
  // control's trailing word.
  out.Align4();
  if (extended) {
    out.Dword(c.helpId);
    out.Dword(c.exStyle);
    out.Dword(c.style);
  } else {
    out.Dword(c.style);
    out.Dword(c.exStyle);
  }
  out.Word(c.x);
  out.Word(c.y);
  out.Word(c.cx);
  out.Word(c.cy);
  // Control ids are 32 bits wide in extended templates and 16 bits in plain ones.
  if (extended)
    out.Dword(c.id);
  else
    out.Word(c.id);
  c.className.Write(out);
  c.text.Write(out);
  // A zero count of creation-data bytes ends every control item.
  out.Word(0);  // no creation data
}

}  // namespace

// name DIALOG[EX] x, y, cx, cy [, help id] options BEGIN controls END
std::vector<uint8_t> Compiler::Dialog(Lexer& lx, bool extended, uint16_t* language) {
  // Memory options and LANGUAGE may sit between the DIALOG keyword and the coordinates.
  SkipOptions(lx, language);
  DialogHead head;
  head.x = Expr(lx);
  Comma(lx, "DIALOG");
  head.y = Expr(lx);
  Comma(lx, "DIALOG");
  head.cx = Expr(lx);
  Comma(lx, "DIALOG");
  head.cy = Expr(lx);
  if (OptionalComma(lx)) {
    // The help id field exists only in the extended head.
    if (!extended) lx.Fail("a help id needs DIALOGEX");
    head.helpId = Expr(lx);
  }
  while (!Open(lx)) DialogOption(lx, extended, language, head);
  // These bits are added after every option is read, so a later STYLE cannot remove them.
  if (head.hasCaption) head.style |= 0x00C00000;  // WS_CAPTION
  if (head.hasFont) head.style |= 0x40;           // DS_SETFONT

  std::vector<Control> controls;
  while (!Close(lx)) {
    // If the file ends inside the block, this fails with a message instead of handing the end
    // token to DialogControl.
    if (lx.Peek().kind == Tok::End) lx.Fail("DIALOG without END");
    controls.push_back(DialogControl(lx, extended));
  }
  // The control count is a 16-bit word in the head.
  if (controls.size() > 0xFFFF) lx.Fail("too many controls");

  Bytes out;
  // The head is written only after every control is parsed, because it holds their count.
  WriteHead(head, extended, controls.size(), out);
  for (const Control& c : controls) WriteControl(c, extended, out);
  return out.Take();
}

// One option of a dialog's head (STYLE, CAPTION, FONT, MENU ...).
void Compiler::DialogOption(Lexer& lx, bool extended, uint16_t* language, DialogHead& head) {
  // Only a peek, so a failure here still reports the line of the option word.
  const Token& t = lx.Peek();
  if (t.kind != Tok::Ident) lx.Fail("expected a dialog option or BEGIN");
  // The upper-cased word is copied before Next, which moves the peeked token out.
  const std::string word = Upper(t.text);
  lx.Next();
  if (word == "STYLE") {
    // Base 0 means the given expression becomes the whole style, dropping the default popup style.
    head.style = StyleExpr(lx, 0);
  } else if (word == "EXSTYLE") {
    head.exStyle = StyleExpr(lx, 0);
  } else if (word == "CAPTION") {
    head.caption = Text(lx, "CAPTION");
    head.hasCaption = true;
  } else if (word == "FONT") {
    head.points = Expr(lx);
    Comma(lx, "FONT");
    head.face = Text(lx, "FONT");
    head.hasFont = true;
    // After the face, up to three more numbers may follow, each only when a comma comes first:
    // weight, then italic, then character set.
    if (OptionalComma(lx)) {
      if (!extended) lx.Fail("a font weight needs DIALOGEX");
      head.weight = Expr(lx);
      if (OptionalComma(lx)) head.italic = Expr(lx);
      if (OptionalComma(lx)) head.charSet = Expr(lx);
    }
  } else if (word == "MENU" || word == "CLASS") {
    // MENU and CLASS share one parse and differ only in which field and which flag they set.
    NameField& field = word == "MENU" ? head.menu : head.className;
    (word == "MENU" ? head.hasMenu : head.hasClass) = true;
    if (lx.Peek().kind == Tok::String) {
      field.text = Text(lx, word.c_str());
    } else if (lx.Peek().kind == Tok::Ident && !defines_.count(lx.Peek().text)) {
      field.text = kx2::rsrc::UpperName(Widen(lx.Next().text));
    } else {
      field.ordinal = true;
      field.value = static_cast<uint16_t>(Expr(lx));
    }
  } else if (word == "LANGUAGE") {
    Language(lx, language);
  } else if (word == "CHARACTERISTICS" || word == "VERSION") {
    // The value is parsed only so that its tokens are consumed, then discarded.
    Expr(lx);
  } else {
    lx.Fail("unknown dialog option " + t.text);
  }
}

// One control statement of a dialog.
Compiler::Control Compiler::DialogControl(Lexer& lx, bool extended) {
  // The statement word is consumed at once, and its line is kept for the error at the end.
  Token t = lx.Next();
  if (t.kind != Tok::Ident) lx.Fail("expected a control statement", t.line);
  const std::string word = Upper(t.text);
  Control c;
  // Reads either a string, as text, or an expression, as an ordinal; `word` names the statement in
  // any error.
  auto textOrOrdinal = [&] {
    NameField field;
    if (lx.Peek().kind == Tok::String) {
      field.text = Text(lx, word.c_str());
    } else {
      field.ordinal = true;
      field.value = static_cast<uint16_t>(Expr(lx));
    }
    return field;
  };
  // With sizeOptional, which only ICON uses, the source may stop after y. In that case cx and cy
  // stay 0.
  auto rectangle = [&](bool sizeOptional) {
    c.x = Expr(lx);
    Comma(lx, word.c_str());
    c.y = Expr(lx);
    if (sizeOptional && !lx.IsPunct(',')) return;
    Comma(lx, word.c_str());
    c.cx = Expr(lx);
    Comma(lx, word.c_str());
    c.cy = Expr(lx);
  };
  // [, style [, extended style [, help id]]]
  auto tail = [&](uint32_t base) {
    // When nothing follows, the statement's default style stands. A given style is parsed with
    // that default as its base, the extended style with base 0, and a help id is read only in
    // DIALOGEX.
    c.style = base;
    if (!OptionalComma(lx)) return;
    c.style = StyleExpr(lx, base);
    if (!OptionalComma(lx)) return;
    c.exStyle = StyleExpr(lx, 0);
    if (extended && OptionalComma(lx)) c.helpId = Expr(lx);
  };

  // CONTROL reads text, id, class, style and then the rectangle, so the style comes before the
  // rectangle, unlike the other statements. Its style base is only WS_CHILD | WS_VISIBLE.
  if (word == "CONTROL") {
    c.text = textOrOrdinal();
    Comma(lx, "CONTROL");
    c.id = Expr(lx);
    Comma(lx, "CONTROL");
    uint16_t ordinal = 0;
    if (lx.Peek().kind == Tok::String) {
      const std::u16string name = Text(lx, "CONTROL");
      // Each UTF-16 unit is narrowed to a char so the name can be compared case-insensitively with
      // the predefined classes. An unmatched name keeps its original text.
      std::string upper(name.begin(), name.end());
      if (PredefinedClass(Upper(upper), &ordinal))
        c.className = ClassOrdinal(ordinal);
      else
        c.className.text = name;
    } else if (lx.Peek().kind == Tok::Ident && PredefinedClass(Upper(lx.Peek().text), &ordinal)) {
      lx.Next();
      c.className = ClassOrdinal(ordinal);
    } else if (lx.Peek().kind == Tok::Ident) {
      c.className.text = Widen(lx.Next().text);
    } else {
      // Anything else is an expression that gives the class ordinal directly, for example 0x80 for
      // a button.
      c.className = ClassOrdinal(static_cast<uint16_t>(Expr(lx)));
    }
    Comma(lx, "CONTROL");
    c.style = StyleExpr(lx, kChildVisible);
    Comma(lx, "CONTROL");
    rectangle(false);
    if (OptionalComma(lx)) {
      c.exStyle = StyleExpr(lx, 0);
      if (extended && OptionalComma(lx)) c.helpId = Expr(lx);
    }
    return c;
  }
  if (word == "ICON") {
    c.text = textOrOrdinal();
    Comma(lx, "ICON");
    c.id = Expr(lx);
    Comma(lx, "ICON");
    rectangle(true);
    // ICON is a static control, class 0x82, with SS_ICON added to its default style.
    c.className = ClassOrdinal(0x82);
    tail(kChildVisible | 0x3);  // SS_ICON
    return c;
  }
  // Text statements read text, id and rectangle, then the optional tail; the first table entry
  // whose word matches is used.
  for (const TextStatement& s : kTextStatements) {
    if (word != s.word) continue;
    c.text = textOrOrdinal();
    Comma(lx, s.word);
    c.id = Expr(lx);
    Comma(lx, s.word);
    rectangle(false);
    c.className = ClassOrdinal(s.classOrdinal);
    tail(kChildVisible | s.style);
    return c;
  }
  // These statements take no text, so c.text stays a text field with nothing in it.
  for (const TextStatement& s : kPlainStatements) {
    if (word != s.word) continue;
    c.id = Expr(lx);
    Comma(lx, s.word);
    rectangle(false);
    c.className = ClassOrdinal(s.classOrdinal);
    tail(kChildVisible | s.style);
    return c;
  }
  // Fail throws, so nothing is returned here. The error points at the line of the statement word.
  lx.Fail("unknown control statement " + t.text, t.line);
}

}  // namespace kx2rc

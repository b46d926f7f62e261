// Cutting a text into runs, the vertical forms, and the fallback runs of missing glyphs.
#include <plastrum/present/text/TextLayout.h>

#include <algorithm>
#include <new>

#include <basalt/error.h>
#include <plastrum/present/text/CharClass.h>
#include <plastrum/present/text/FontConfig.h>
#include <plastrum/present/text/TextCaches.h>

#include "TextUnits.h"

namespace Present::Text {
namespace {

bool IsHigh(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSpace(WCHAR c) { return c == u' '; }

// A pair needs both units inside `length`, so a high surrogate in the last unit counts as a lone
// unit.
bool PairAt(const WCHAR* text, uint32_t length, uint32_t at) {
  return at + 1 < length && IsHigh(text[at]) && IsLow(text[at + 1]);
}

// A character beyond U+FFFF takes the class of its low 16 bits.
int SlotOf(uint32_t c) { return SlotOfClass(GetTextCharClass(static_cast<char16_t>(c & 0xFFFF))); }

struct VerticalForm {
  WCHAR from, to;
};
// Must stay sorted by `from`: FindVerticalForm finds entries by binary search.
constexpr VerticalForm kVerticalForms[] = {{0x002C, 0x3001}, {0x002E, 0x3002}, {0x2018, 0xFE41},
                                           {0x2019, 0xFE42}, {0x201C, 0xFE43}, {0x201D, 0xFE44}};

const VerticalForm* FindVerticalForm(WCHAR c) {
  const auto* end = std::end(kVerticalForms);
  const auto* it =
      std::lower_bound(std::begin(kVerticalForms), end, c, [](const VerticalForm& f, WCHAR v) { return f.from < v; });
  return it != end && it->from == c ? it : nullptr;
}

bool IsVertical(const TextContext& c) { return c.object && (c.object->format.flags & kFormatVertical); }

// The font for one character a run's font lacks: the slot's font when it has it, else the
// substitutes of the slot's face in turn, else the configured candidates.
int ChooseFallback(const TextContext& context, int slot, int font, uint32_t c) {
  if (HasGlyph(slot, font, c)) return font;
  WCHAR previous[kFaceUnits];
  CopyFaceName(previous, context.object->format.slots[slot].faceName, kFaceUnits);
  // At most 32 substitution steps, so a cycle of substitute faces cannot loop forever.
  for (int step = 0; step < 32; ++step) {
    WCHAR substitute[kFaceUnits];
    if (!SubstituteFace(previous, substitute, kFaceUnits)) break;
    const int index = FindFace(substitute);
    if (index < 0) return font;
    // A face that substitutes to itself ends the chain, and that face is returned even though it
    // lacks the glyph.
    if (std::u16string_view(substitute) == std::u16string_view(previous)) return index;
    if (HasGlyph(slot, index, c)) return index;
    CopyFaceName(previous, substitute, kFaceUnits);
  }
  return FindFallbackFont(slot, c);
}

}  // namespace

// Both width arrays get n + 1 zeroed entries, taken from the fixed local buffers when n <=
// kLocalUnits and from the heap otherwise. For vertical text, `text` may point into verticalCopy_,
// so it stays valid only until the next Prepare.
bool TextLayout::Prepare(const WCHAR* t, uint32_t n, bool isVertical, bool withRawWidths) {
  vertical = isVertical;
  length = n;
  text = isVertical ? MapVerticalForms(t, n, &verticalCopy_) : t;
  count_ = 0;
  slotMask = 0;
  fallbackCount = 0;
  try {
    if (n <= kLocalUnits) {
      advances = localAdvances_.data();
      rawWidths = withRawWidths ? localRaw_.data() : nullptr;
      std::fill(localAdvances_.begin(), localAdvances_.begin() + n + 1, 0);
      if (withRawWidths) std::fill(localRaw_.begin(), localRaw_.begin() + n + 1, 0);
    } else {
      heapAdvances_.assign(static_cast<size_t>(n) + 1, 0);
      advances = heapAdvances_.data();
      if (withRawWidths) {
        heapRaw_.assign(static_cast<size_t>(n) + 1, 0);
        rawWidths = heapRaw_.data();
      } else {
        rawWidths = nullptr;
      }
    }
  } catch (const std::bad_alloc&) {
    Basalt::Error::BaseError::_SetError(2);
    return false;
  }
  return true;
}

// On the first growth the local runs are copied to the heap; capacity_ and runs_ change only after
// the allocation succeeds, so a failure leaves the run array intact.
bool TextLayout::GrowRunArray() {
  try {
    if (runs_ == localRuns_.data()) heapRuns_.assign(localRuns_.begin(), localRuns_.begin() + count_);
    heapRuns_.resize(static_cast<size_t>(capacity_) + 64);
  } catch (const std::bad_alloc&) {
    Basalt::Error::BaseError::_SetError(2);
    return false;
  }
  runs_ = heapRuns_.data();
  capacity_ += 64;
  return true;
}

bool TextLayout::AppendRun(const TextRun& run) {
  if (count_ == capacity_ && !GrowRunArray()) return false;
  runs_[count_++] = run;
  return true;
}

// Runs with a length go before empty ones, and among them the earlier start goes first, for
// example starts 7, 0 and an empty run sort to 0, 7, empty.
bool CompareRunStart(const TextRun& a, const TextRun& b) {
  if ((a.length == 0) != (b.length == 0)) return b.length == 0;
  return a.start < b.start;
}

// Since stable_sort moves every empty run to the end, `last` ends up as the number of runs with a
// length, and the empty runs are dropped.
void TextLayout::SortRuns() {
  std::stable_sort(runs_, runs_ + count_, CompareRunStart);
  uint32_t last = 0;
  for (uint32_t i = 0; i < count_; ++i)
    if (runs_[i].length) last = i + 1;
  count_ = last;
}

// Copies the text only when at least one unit has a vertical form, and returns the caller's
// pointer unchanged otherwise. When the copy cannot be allocated it sets error 2 and still returns
// the unmapped text, so layout continues with horizontal punctuation.
const WCHAR* MapVerticalForms(const WCHAR* text, uint32_t length, std::vector<WCHAR>* copy) {
  uint32_t first = 0;
  while (first < length && !FindVerticalForm(text[first])) ++first;
  if (first == length) return text;
  try {
    copy->assign(text, text + length);
  } catch (const std::bad_alloc&) {
    Basalt::Error::BaseError::_SetError(2);
    return text;
  }
  for (uint32_t i = first; i < length; ++i)
    if (const VerticalForm* f = FindVerticalForm((*copy)[i])) (*copy)[i] = f->to;
  return copy->data();
}

bool IsRotatedInVertical(uint32_t c, bool latin) {
  switch (c) {
    case 0x28:
    case 0x29:
    case 0x2D:
    case 0x3A:
    case 0x5B:
    case 0x5D:
    case 0x7B:
    case 0x7D:
    case 0x7E:
    case 0x223C:
      return true;
    default:
      break;
  }
  // The listed characters and these ranges turn on their side in vertical text whatever `latin`
  // says; the ranges that follow do so only when `latin` is set.
  if ((c >= 0x2010 && c <= 0x2015) || (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301B)) return true;
  if (latin && ((c >= 0x20 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0xFB00 && c <= 0xFB06) ||
                (c >= 0xFF60 && c <= 0xFFEF)))
    return true;
  return false;
}

int32_t DirectionClass(uint32_t c) {
  // Anything beyond U+FFFF gets its own class, so the BMP ranges below never match it.
  if (c > 0xFFFF) return kDirectionSupplementary;
  if ((c >= 0x0590 && c <= 0x06FF) || (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return kDirectionRightToLeft;
  return kDirectionOrdinary;
}

// Expects s < length. A run is a stretch of spaces, or of single units sharing direction, slot and
// rotation, or of surrogate pairs sharing slot and rotation, followed by any spaces that come
// after it. For example, in u"ab  c" from 0 with a and b alike, the run covers 4 units, 2 of them
// trailing, and the next starts at c.
TextRun SplitTextRun(const TextLayout& layout, const TextContext& context, uint32_t s) {
  const WCHAR* t = layout.text;
  const uint32_t n = layout.length;
  const bool vertical = IsVertical(context);
  const bool latin = (context.textFlags & kTextLatinRotates) != 0;
  TextRun run;
  run.start = s;
  auto takeTrailingSpaces = [&](uint32_t at) {
    while (at < n && IsSpace(t[at])) {
      ++run.trailing;
      ++at;
    }
    return at;
  };
  // A run that starts with a space is all spaces, with `trailing` equal to its length, and its
  // slot depends only on layout.spaceSlot.
  if (IsSpace(t[s])) {
    run.slot = layout.spaceSlot ? 1 : 0;
    const uint32_t end = takeTrailingSpaces(s);
    run.length = end - s;
    return run;
  }
  uint32_t at = s;
  // A lone surrogate with no low unit after it takes this single-unit path and is classed by its
  // own value.
  if (!PairAt(t, n, s)) {
    run.slot = SlotOf(t[s]);
    run.direction = DirectionClass(t[s]);
    run.rotated = vertical && IsRotatedInVertical(t[s], latin);
    ++at;
    // A pair start ends a single-unit run, so surrogate pairs always begin their own run.
    while (at < n && !IsSpace(t[at]) && !PairAt(t, n, at) && DirectionClass(t[at]) == run.direction &&
           SlotOf(t[at]) == run.slot && (vertical && IsRotatedInVertical(t[at], latin)) == (run.rotated != 0))
      ++at;
  } else {
    const uint32_t c = CodePointAt(t, s);
    run.slot = SlotOf(c);
    run.direction = kDirectionSupplementary;
    run.rotated = vertical && IsRotatedInVertical(c, latin);
    at += 2;
    while (PairAt(t, n, at)) {
      const uint32_t d = CodePointAt(t, at);
      if (SlotOf(d) != run.slot || (vertical && IsRotatedInVertical(d, latin)) != (run.rotated != 0)) break;
      at += 2;
    }
  }
  at = takeTrailingSpaces(at);
  run.length = at - s;
  return run;
}

// Returns the first candidate face for the slot that is installed and has the glyph, or else the
// slot's default face's sortedIndex whether it has the glyph or not.
int FindFallbackFont(int slot, uint32_t c) {
  for (const FaceListItem& item : CandidateFaces(slot == 0 ? kMainFace : kSubFace)) {
    const int index = FindFace(item.faceName);
    if (index >= 0 && HasGlyph(slot, index, c)) return index;
  }
  return GetDefaultFace(slot == 0 ? kMainFace : kSubFace).sortedIndex;
}

// Cuts run r short at p, then appends one run per character from p to the end of its non-space
// part. Each appended run has fontOverride -1 when ChooseFallback keeps the run's font, and the
// last one also takes the trailing spaces. For example, run 0..5 with 1 trailing space and a
// missing glyph at 2 becomes 0..2, then 2..3 and 3..5 with 1 trailing space appended at the end.
void SplitRunForFallback(TextLayout* layout, TextContext* context, uint32_t r, uint32_t p) {
  // Copied by value because AppendRun can move the run array and invalidate references into it.
  const TextRun original = layout->Runs()[r];
  const uint32_t end = original.start + original.length - original.trailing;
  const int font = context->object->fontIndex[original.slot];
  layout->Runs()[r].length = p - original.start;
  layout->Runs()[r].trailing = 0;
  const WCHAR* t = layout->text;
  for (uint32_t q = p; q < end;) {
    // A pair counts only when both of its units lie before `end`.
    const bool pair = PairAt(t, layout->length, q) && q + 1 < end;
    const uint32_t c = pair ? CodePointAt(t, q) : t[q];
    const int chosen = ChooseFallback(*context, original.slot, font, c);
    TextRun run = original;
    run.start = q;
    run.length = pair ? 2 : 1;
    run.trailing = 0;
    run.fontOverride = chosen == font ? -1 : chosen;
    run.width = run.height = run.lineHeight = 0;
    q += run.length;
    if (q >= end) {
      run.length += original.trailing;
      run.trailing = original.trailing;
    }
    // When an append fails, the splitting stops with the characters handled so far; nothing
    // reports the failure.
    if (!layout->AppendRun(run)) return;
    ++layout->fallbackCount;
  }
}

// Only the runs present on entry are scanned, so the appended fallback runs are never split again.
// Each run is split at its first missing glyph, and SplitRunForFallback handles every character
// after that point.
void ApplyFallbackFonts(TextLayout* layout, TextContext* context) {
  if (!context->object) return;
  const uint32_t original = layout->RunCount();
  const WCHAR* t = layout->text;
  for (uint32_t r = 0; r < original; ++r) {
    // Copied by value for the same reason as in SplitRunForFallback, since a split appends runs.
    const TextRun run = layout->Runs()[r];
    const int font = context->object->fontIndex[run.slot];
    const uint32_t end = run.start + run.length - run.trailing;
    for (uint32_t p = run.start; p < end;) {
      const bool pair = PairAt(t, layout->length, p) && p + 1 < end;
      if (run.direction == kDirectionSupplementary && IsSpace(t[p])) break;
      const uint32_t c = pair ? CodePointAt(t, p) : t[p];
      if (!HasGlyph(run.slot, font, c)) {
        SplitRunForFallback(layout, context, r, p);
        break;
      }
      p += pair ? 2 : 1;
    }
  }
}

// Needs Prepare first so that the run count starts at 0. Each run starts where the previous one
// ended, and every slot used sets its bit in slotMask. Sorting is needed only when fallback runs
// were appended after the originals. The function returns false only when a first-pass append
// fails.
bool BuildTextRuns(TextLayout* layout, TextContext* context) {
  for (uint32_t s = 0; s < layout->length;) {
    TextRun run = SplitTextRun(*layout, *context, s);
    if (!layout->AppendRun(run)) return false;
    layout->slotMask |= 1u << run.slot;
    s += run.length;
  }
  ApplyFallbackFonts(layout, context);
  if (layout->fallbackCount) layout->SortRuns();
  return true;
}

}  // namespace Present::Text

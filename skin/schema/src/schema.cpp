// Looking up a loaded skin's properties by class, part, state and property.
#include "ornatex/schema/schema.h"

#include <cstring>

#include "ornatex/core/skin_manager.h"
#include "ornatex/draw/draw_helpers.h"
#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/skin_class.h"
#include "ornatex/schema/skin_image.h"

namespace {

// The table order fixes each class code: a name's code is its index plus one, so "Globals" is 1
// and "WINDOW" is 6. Code 0 is kept for a name that is not in the table.
constexpr const char16_t* kClassNames[KTK_CLASS_COUNT] = {
    u"Globals",    u"Documentation", u"SysMetrics", u"ListBox",    u"Dialog",      u"WINDOW",
    u"BUTTON",     u"REBAR",         u"TOOLBAR",    u"STATUS",     u"MENU",        u"LISTVIEW",
    u"HEADER",     u"PROGRESS",      u"TAB",        u"TRACKBAR",   u"TOOLTIP",     u"TREEVIEW",
    u"SPIN",       u"PAGE",          u"SCROLLBAR",  u"EDIT",       u"COMBOBOX",    u"CLOCK",
    u"TRAYNOTIFY", u"TASKBAR",       u"TASKBAND",   u"STARTPANEL", u"EXPLORERBAR", u"MENUBAND",
};

}  // namespace

// ---- Records -------------------------------------------------------------------------------

CKtkSkinManagerSchemaProperty::CKtkSkinManagerSchemaProperty(CKtkSkinManagerSchemaProperty&& other) noexcept {
  *this = std::move(other);
}

// Takes over the source's string and font pointers and copies its four values. It then clears the
// source's type and pointers, so the source's later Free deletes nothing the target now owns.
// Self-assignment returns early, because Free would otherwise delete the very pointers about to be
// taken.
CKtkSkinManagerSchemaProperty& CKtkSkinManagerSchemaProperty::operator=(
    CKtkSkinManagerSchemaProperty&& other) noexcept {
  if (this == &other) return *this;
  Free();
  m_type = other.m_type;
  std::memcpy(m_values, other.m_values, sizeof m_values);
  m_string = other.m_string;
  m_font = other.m_font;
  other.m_type = 0;
  other.m_string = nullptr;
  other.m_font = nullptr;
  return *this;
}

// Releases what the record owns and resets the type to 0; m_values is left as it was. FindProperty
// answers nothing for a type-0 record, so a freed record stops being found while it stays in the
// table.
void CKtkSkinManagerSchemaProperty::Free() {
  delete[] m_string;
  delete m_font;
  m_string = nullptr;
  m_font = nullptr;
  m_type = 0;
}

// Copies the text into a new null-terminated buffer owned by the record. An empty view yields a
// one-element buffer holding only the terminator.
void CKtkSkinManagerSchemaProperty::SetString(std::u16string_view text) {
  Free();
  m_string = new char16_t[text.size() + 1];
  std::memcpy(m_string, text.data(), text.size() * sizeof(char16_t));
  m_string[text.size()] = 0;
  m_type = KTK_PT_STRING;
}

// The font is copied into a heap LOGFONTW that the record owns until Free deletes it.
void CKtkSkinManagerSchemaProperty::SetFont(const LOGFONTW& font) {
  Free();
  m_font = new LOGFONTW(font);
  m_type = KTK_PT_FONT;
}

// Stores at most four values and zero-fills the rest: a count of 2 leaves m_values[2] and
// m_values[3] at 0, and a count of 0 stores only zeros. The type is stored as given and is not
// checked against the count.
void CKtkSkinManagerSchemaProperty::SetValues(int type, const LONG* values, int count) {
  Free();
  std::memset(m_values, 0, sizeof m_values);
  for (int i = 0; i < count && i < 4; ++i) m_values[i] = values[i];
  m_type = type;
}

// ---- The schema ----------------------------------------------------------------------------

CKtkSkinManagerSchema::CKtkSkinManagerSchema(CKtkSkinManagerResourceFile* reader)
    : m_pReader(reader),
      m_pManager(reader ? reader->m_pManager : nullptr),
      m_globalsCode(ClassCodeOf(u"GLOBALS")),
      m_windowCode(ClassCodeOf(u"WINDOW")),
      m_metrics(std::make_unique<CKtkSkinManagerMetrics>(this)) {
  // The reader is referenced for the schema's whole life and released in the destructor.
  // m_globalsCode comes from "GLOBALS", which matches "Globals" because ClassCodeOf compares
  // without regard to case.
  if (m_pReader) m_pReader->InternalAddRef();
}

// The variant slots hold raw pointers to records in m_properties, so they are cleared before that
// table, just as the classes are. The metrics object, built with this schema, is reset before the
// reader is released.
CKtkSkinManagerSchema::~CKtkSkinManagerSchema() {
  m_classes.clear();  // their caches point into the property table
  slots_.clear();
  m_properties.clear();
  m_frameRegions.clear();
  m_metrics.reset();
  if (m_pReader) m_pReader->InternalRelease();
}

// Returns the 1-based position of the name in kClassNames, or 0 for a null, empty or unknown name.
// The length check stops a prefix from matching: "TASK" agrees with "TASKBAR" over its four
// characters, yet gets 0.
int CKtkSkinManagerSchema::ClassCodeOf(LPCWSTR className) {
  if (!className || !*className) return 0;
  const size_t length = std::char_traits<char16_t>::length(className);
  for (int i = 0; i < KTK_CLASS_COUNT; ++i)
    if (std::char_traits<char16_t>::length(kClassNames[i]) == length &&
        CompareNoCaseW(className, kClassNames[i], length) == 0)
      return i + 1;
  return 0;
}

// Packs the fields with the id in the low 14 bits, the class from bit 14, the part from bit 20 and
// the state from bit 26. Example: class 6, part 7, state 1, id 5 gives 67108864 + 7340032 + 98304
// + 5 = 74547205. The fields are not masked, so keys stay distinct only while each value fits
// below the next field's shift.
uint32_t CKtkSkinManagerSchema::PropertyKey(int classCode, int part, int state, int id) {
  return static_cast<uint32_t>(state) * (1u << 26) + static_cast<uint32_t>(part) * (1u << 20) +
         static_cast<uint32_t>(classCode) * (1u << 14) + static_cast<uint32_t>(id);
}

namespace {

// The key is multiplied by a fixed 64-bit constant and the bits from 32 upward are kept, then
// masked. The mask is the table size minus one, so the size must be a power of two; AddVariants
// keeps it so (64, then doubling).
size_t SlotOf(uint32_t key, size_t mask) { return (static_cast<size_t>(key) * 0x9E3779B97F4A7C15ull >> 32) & mask; }

// The rank of a record for (part, state) in the chain: (class, part, state) 0,
// (class, part, 0) 1, then for a part other than 0 (class, 0, state) 2 and (class, 0, 0) 3;
// 4 for a record the chain never uses.
inline int RankOf(int vp, int vs, int p, int s) {
  // Example for a request of part 7, state 1: record (7,1) ranks 0, (7,0) ranks 1, (0,1) ranks 2,
  // (0,0) ranks 3, and (7,2) ranks 4. When state 0 is asked, a record with state 0 ranks 1, not 0,
  // through the vs == 0 branch.
  if (vp == p) return vs == s && s != 0 ? 0 : vs == 0 ? 1 : 4;
  // A record for a different non-zero part is never used. When part 0 itself is asked, any record
  // for another part is never used either.
  if (vp != 0 || p == 0) return 4;
  return vs == s && s != 0 ? 2 : vs == 0 ? 3 : 4;
}

}  // namespace

// Looks up the (class, id) slot, picks its lowest-ranked variant, and if nothing usable is found
// repeats the search in the Globals class at part 0 and state 0. A negative input, or a part or
// state above KTK_MAX_PART_STATE, gives null.
const CKtkSkinManagerSchemaProperty* CKtkSkinManagerSchema::FindProperty(int classCode, int part, int state,
                                                                         int id) const {
  if (classCode < 0 || part < 0 || state < 0 || part > KTK_MAX_PART_STATE || state > KTK_MAX_PART_STATE) return nullptr;
  // Before the first SetProperty there are no slots, and the mask below would wrap around.
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  // The records of one (class, identifier) probed in place, then the best-ranked one.
  auto best = [&](int c, int p, int s) -> const CKtkSkinManagerSchemaProperty* {
    // Uses the same key that SetProperty passes to AddVariants. Part and state are not in it; they
    // are ranked among the slot's variants instead.
    const uint32_t key = static_cast<uint32_t>(c) << 14 | static_cast<uint32_t>(id);
    const Slot* slot = nullptr;
    // Linear probing stops at the first unused slot. AddVariants keeps the table at most half
    // full, so such a slot always exists and the loop ends.
    for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
      if (!slots_[i].used) return nullptr;
      if (slots_[i].key == key) {
        slot = &slots_[i];
        break;
      }
    }
    const Variants& variants = slot->variants;
    // The first variant is stored inline and further ones sit in the overflow vector. Only a
    // strictly lower rank replaces the choice, so on a tie the earlier variant wins.
    int rank = RankOf(variants.first.part, variants.first.state, p, s);
    const CKtkSkinManagerSchemaProperty* found = rank < 4 ? variants.first.record : nullptr;
    if (variants.more)
      for (const Variant& v : *variants.more) {
        const int r = RankOf(v.part, v.state, p, s);
        if (r < rank) rank = r, found = v.record;
      }
    // A record is typed as soon as the loader has filled it; a freed one answers nothing.
    return found && found->m_type != 0 ? found : nullptr;
  };
  if (auto* r = best(classCode, part, state)) return r;
  // The fallback accepts only Globals records whose part and state are both 0. Such a record
  // answers an id that the requested class lacks.
  return best(m_globalsCode, 0, 0);
}

// Gives E_FAIL when no record is found and E_INVALIDARG when the record has another type. A null
// value pointer just tests that an integer exists.
HRESULT CKtkSkinManagerSchema::GetIntValue(int classCode, int part, int state, int id, int* value) const {
  const auto* r = FindProperty(classCode, part, state, id);
  if (!r) return E_FAIL;
  if (r->m_type != KTK_PT_INT) return E_INVALIDARG;
  if (value) *value = r->m_values[0];
  return S_OK;
}

HRESULT CKtkSkinManagerSchema::GetColorValue(int classCode, int part, int state, int id, COLORREF* value) const {
  const auto* r = FindProperty(classCode, part, state, id);
  if (!r) return E_FAIL;
  if (r->m_type != KTK_PT_COLOR) return E_INVALIDARG;
  // The stored colour passes through the manager's colour filters before it is returned.
  COLORREF color = static_cast<COLORREF>(r->m_values[0]);
  ApplyColorFilters(color);
  if (value) *value = color;
  return S_OK;
}

HRESULT CKtkSkinManagerSchema::GetFontValue(int classCode, int part, int state, int id, LOGFONTW* value) const {
  const auto* r = FindProperty(classCode, part, state, id);
  if (!r) return E_FAIL;
  // A font-typed record without a font object is reported like a type mismatch.
  if (r->m_type != KTK_PT_FONT || !r->m_font) return E_INVALIDARG;
  if (value) *value = *r->m_font;
  return S_OK;
}

CKtkSkinImage* CKtkSkinManagerSchema::GetImage(CKtkSkinManagerClass* skinClass, LPCWSTR fileName) {
  if (!skinClass || !fileName) return nullptr;
  return skinClass->GetImage(fileName);
}

// A missing class, name or image yields an empty size rather than an error.
SIZE CKtkSkinManagerSchema::GetImageSize(CKtkSkinManagerClass* skinClass, LPCWSTR fileName) {
  CKtkSkinImage* image = GetImage(skinClass, fileName);
  return image ? image->GetExtent() : SIZE{0, 0};
}

void CKtkSkinManagerSchema::ApplyColorFilters(COLORREF& color) const {
  // Without a manager, colours are returned unfiltered.
  if (m_pManager) m_pManager->ApplyColorFilters(color);
}

DWORD CKtkSkinManagerSchema::GetApplyOptions() const { return m_pManager ? m_pManager->m_applyOptions : KTK_APPLY_ALL; }

// The frame regions are cleared under m_frameLock, the same lock DrawFrame holds while it paints a
// caption. The metrics are refreshed after the lock is released.
void CKtkSkinManagerSchema::ReloadMetrics() {
  {
    std::lock_guard<std::mutex> lock(m_frameLock);
    m_frameRegions.clear();
  }
  m_metrics->RefreshMetrics();
}

// Returns the record for the full key, emptied by Free, for the caller to fill. Only a newly added
// record is registered as a variant, so setting the same key twice never duplicates an entry. The
// variant keeps the record's address, so records must not move in m_properties while the slots
// exist.
CKtkSkinManagerSchemaProperty& CKtkSkinManagerSchema::SetProperty(int classCode, int part, int state, int id) {
  auto [it, added] = m_properties.try_emplace(PropertyKey(classCode, part, state, id));
  it->second.Free();
  if (added) {
    const Variant variant{static_cast<uint8_t>(part), static_cast<uint8_t>(state), &it->second};
    bool fresh = false;
    Variants* variants =
        AddVariants(static_cast<uint32_t>(classCode) << 14 | static_cast<uint32_t>(id), variant, &fresh);
    // A fresh slot already holds this variant as its first entry. An existing slot gets it
    // appended to the overflow vector, created on first need.
    if (!fresh) {
      if (!variants->more) variants->more = std::make_unique<std::vector<Variant>>();
      variants->more->push_back(variant);
    }
  }
  return it->second;
}

CKtkSkinManagerSchema::Variants* CKtkSkinManagerSchema::AddVariants(uint32_t key, const Variant& first, bool* fresh) {
  // Kept at most half full, so that every probe ends at an empty slot soon.
  if ((slotsUsed_ + 1) * 2 > slots_.size()) {
    // The table grows before the lookup whenever one more entry would pass half full. An empty
    // table becomes 64 slots; with 32 used, 33 * 2 > 64 doubles it to 128. Any Variants pointer
    // returned earlier becomes invalid after a rehash, so SetProperty uses its pointer at once.
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 64 : old.size() * 2);
    const size_t mask = slots_.size() - 1;
    // Keys are unique, so a rehashed slot only needs an empty position, never a key comparison.
    // Moving a slot also moves its overflow vector.
    for (Slot& s : old) {
      if (!s.used) continue;
      size_t i = SlotOf(s.key, mask);
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(key, mask);
  // The probe ends either at the matching key or at the empty slot where the new key is stored.
  for (; slots_[i].used; i = (i + 1) & mask) {
    if (slots_[i].key == key) {
      *fresh = false;
      return &slots_[i].variants;
    }
  }
  slots_[i].used = true;
  slots_[i].key = key;
  slots_[i].variants = Variants{first, {}};
  ++slotsUsed_;
  *fresh = true;
  return &slots_[i].variants;
}

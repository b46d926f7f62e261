// The custom controls of an item dialog.
#include <cstring>

#include "ItemDialogControls.h"
#include "kx2/Utf.h"

namespace kx2::shell {

bool DialogControls::HoldsItems(Kind kind) {
  return kind == Kind::kOpenDropDown || kind == Kind::kMenu || kind == Kind::kComboBox || kind == Kind::kRadioList;
}

DialogControls::Control* DialogControls::Find(DWORD id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const DialogControls::Control* DialogControls::Find(DWORD id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

DialogControls::Item* DialogControls::FindItem(Control* control, DWORD item) {
  for (Item& each : control->items)
    if (each.id == item) return &each;
  return nullptr;
}

HRESULT DialogControls::Add(DWORD id, Kind kind, LPCWSTR label) {
  // A duplicate id is refused and leaves the existing control unchanged.
  if (controls_.count(id)) return E_INVALIDARG;
  Control control{kind, std::u16string(View16(label))};
  // A control added while a visual group is open records that group's id.
  control.group = group_;
  controls_.emplace(id, std::move(control));
  // A later open drop-down replaces the earlier one as the control ChooseItem tries first.
  if (kind == Kind::kOpenDropDown) openDropDown_ = id;
  return S_OK;
}

HRESULT DialogControls::SetLabel(DWORD id, LPCWSTR label) {
  Control* control = Find(id);
  if (!control) return E_INVALIDARG;
  control->label = View16(label);
  return S_OK;
}

HRESULT DialogControls::GetState(DWORD id, CDCONTROLSTATEF* state) const {
  if (!state) return E_POINTER;
  const Control* control = Find(id);
  if (!control) return E_INVALIDARG;
  *state = control->state;
  return S_OK;
}

HRESULT DialogControls::SetState(DWORD id, CDCONTROLSTATEF state) {
  Control* control = Find(id);
  if (!control) return E_INVALIDARG;
  // Only the enabled and visible bits are kept; any other bits passed in are dropped.
  control->state = state & CDCS_ENABLEDVISIBLE;
  return S_OK;
}

HRESULT DialogControls::GetEditText(DWORD id, WCHAR** text) const {
  if (!text) return E_POINTER;
  *text = nullptr;
  const Control* control = Find(id);
  if (!control || control->kind != Kind::kEditBox) return E_INVALIDARG;
  // An edit box keeps its text in label; the copy includes the terminator and is allocated with
  // CoTaskMemAlloc, so the caller frees it with CoTaskMemFree.
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((control->label.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, control->label.c_str(), (control->label.size() + 1) * sizeof(WCHAR));
  *text = copy;
  return S_OK;
}

HRESULT DialogControls::SetEditText(DWORD id, LPCWSTR text) {
  Control* control = Find(id);
  if (!control || control->kind != Kind::kEditBox) return E_INVALIDARG;
  control->label = View16(text);
  return S_OK;
}

HRESULT DialogControls::GetChecked(DWORD id, BOOL* checked) const {
  if (!checked) return E_POINTER;
  const Control* control = Find(id);
  if (!control || control->kind != Kind::kCheckButton) return E_INVALIDARG;
  *checked = control->checked;
  return S_OK;
}

HRESULT DialogControls::SetChecked(DWORD id, BOOL checked) {
  Control* control = Find(id);
  if (!control || control->kind != Kind::kCheckButton) return E_INVALIDARG;
  // Any nonzero value is stored as TRUE, so GetChecked only ever answers TRUE or FALSE.
  control->checked = checked ? TRUE : FALSE;
  return S_OK;
}

HRESULT DialogControls::AddItem(DWORD id, DWORD item, LPCWSTR label) {
  Control* control = Find(id);
  // Items keep the order they were added in; an item id already present in this control is
  // refused.
  if (!control || !HoldsItems(control->kind) || FindItem(control, item)) return E_INVALIDARG;
  control->items.push_back(Item{item, std::u16string(View16(label))});
  return S_OK;
}

HRESULT DialogControls::RemoveItem(DWORD id, DWORD item) {
  Control* control = Find(id);
  if (!control || !FindItem(control, item)) return E_INVALIDARG;
  std::erase_if(control->items, [&](const Item& each) { return each.id == item; });
  // The selection is cleared when it named the removed item, so GetSelected does not return an id
  // that no longer exists.
  if (control->selected == item) control->selected.reset();
  return S_OK;
}

HRESULT DialogControls::RemoveAllItems(DWORD id) {
  Control* control = Find(id);
  if (!control || !HoldsItems(control->kind)) return E_INVALIDARG;
  control->items.clear();
  control->selected.reset();
  return S_OK;
}

HRESULT DialogControls::GetItemState(DWORD id, DWORD item, CDCONTROLSTATEF* state) const {
  if (!state) return E_POINTER;
  // Goes through a non-const this only because FindItem takes a mutable Control; nothing is
  // changed here.
  Control* control = const_cast<DialogControls*>(this)->Find(id);
  Item* found = control ? FindItem(control, item) : nullptr;
  if (!found) return E_INVALIDARG;
  *state = found->state;
  return S_OK;
}

HRESULT DialogControls::SetItemState(DWORD id, DWORD item, CDCONTROLSTATEF state) {
  Control* control = Find(id);
  Item* found = control ? FindItem(control, item) : nullptr;
  if (!found) return E_INVALIDARG;
  found->state = state & CDCS_ENABLEDVISIBLE;
  return S_OK;
}

HRESULT DialogControls::SetItemText(DWORD id, DWORD item, LPCWSTR label) {
  Control* control = Find(id);
  Item* found = control ? FindItem(control, item) : nullptr;
  if (!found) return E_INVALIDARG;
  found->label = View16(label);
  return S_OK;
}

HRESULT DialogControls::GetSelected(DWORD id, DWORD* item) const {
  if (!item) return E_POINTER;
  const Control* control = Find(id);
  if (!control || !HoldsItems(control->kind)) return E_INVALIDARG;
  // An explicit selection wins over the open drop-down's default.
  if (control->selected) {
    *item = *control->selected;
    return S_OK;
  }
  // Only the open drop-down falls back, to its first item whose state is exactly
  // CDCS_ENABLEDVISIBLE: with item 5 disabled and item 7 enabled and visible, 7 is answered.
  if (control->kind == Kind::kOpenDropDown) {
    for (const Item& each : control->items) {
      if (each.state == CDCS_ENABLEDVISIBLE) {
        *item = each.id;
        return S_OK;
      }
    }
  }
  return E_FAIL;
}

HRESULT DialogControls::SetSelected(DWORD id, DWORD item) {
  Control* control = Find(id);
  // Selects any existing item of the control, whatever its state or the control's kind.
  if (!control || !FindItem(control, item)) return E_INVALIDARG;
  control->selected = item;
  return S_OK;
}

HRESULT DialogControls::StartGroup(DWORD id, LPCWSTR label) {
  HRESULT hr = Add(id, Kind::kGroup, label);
  // The group becomes current only if its control was added, so a duplicate id leaves the previous
  // group open.
  if (SUCCEEDED(hr)) group_ = id;
  return hr;
}

HRESULT DialogControls::MakeProminent(DWORD id) {
  const Control* control = Find(id);
  if (!control) return E_INVALIDARG;
  // Only existence is checked, and the last call wins.
  prominent_ = id;
  return S_OK;
}

bool DialogControls::ChooseItem(DWORD item, DWORD* controlId) {
  auto tryControl = [&](DWORD id) {
    Control* control = Find(id);
    // Both the control and the item must be exactly enabled and visible, so a hidden or disabled
    // one cannot be chosen.
    if (!control || !HoldsItems(control->kind) || control->state != CDCS_ENABLEDVISIBLE) return false;
    Item* found = FindItem(control, item);
    if (!found || found->state != CDCS_ENABLEDVISIBLE) return false;
    control->selected = item;
    *controlId = id;
    return true;
  };
  // When several controls hold the same item id, the open drop-down is asked first, then the rest
  // in ascending id order, as the map is sorted; the first match takes the selection.
  if (openDropDown_ && tryControl(*openDropDown_)) return true;
  for (auto& [id, control] : controls_)
    if (id != openDropDown_ && tryControl(id)) return true;
  return false;
}

bool DialogControls::ItemGreyed(DWORD item) const {
  for (const auto& [id, control] : controls_) {
    if (!HoldsItems(control.kind)) continue;
    for (const Item& each : control.items) {
      if (each.id != item) continue;
      // Greyed means shown but not choosable: an enabled, visible control whose item is visible
      // but disabled gives true, while a hidden item gives false.
      const bool visible = (control.state & CDCS_VISIBLE) && (each.state & CDCS_VISIBLE);
      const bool enabled = (control.state & CDCS_ENABLED) && (each.state & CDCS_ENABLED);
      if (visible && !enabled) return true;
    }
  }
  return false;
}

}  // namespace kx2::shell

// Deep copies of property value records, so the host owns every value it keeps.
#include "model/property_copy.h"

#include <new>

#include "core/bstr.h"

namespace vantorel::detail {

bool CopyPropertyValue(PropertyValue& dst, const PropertyValue& src) {
  // The copy is built in a local record, so `dst` receives either a whole copy or, on failure, an
  // empty record; the flags word is never copied and stays 0.
  PropertyValue copy{};
  copy.type = src.type;
  switch (src.type) {
    case kPropText:
      if (src.text) {
        // A null text or null GUID stays null in the copy and counts as success.
        copy.text = AllocBstr(std::u16string_view(src.text, BstrLength(src.text)));
        if (!copy.text) return dst = PropertyValue{}, false;
      }
      break;
    case kPropGuid:
      if (src.guid) {
        copy.guid = new (std::nothrow) GUID(*src.guid);
        if (!copy.guid) return dst = PropertyValue{}, false;
      }
      break;
    case kPropUnknown:
    case kPropDispatch:
      copy.iface = src.iface;
      // The copy holds its own reference, which ClearOwnedValue later releases.
      if (copy.iface) copy.iface->AddRef();
      break;
    case kPropKey:
      copy.owner = src.owner;
      // The owner hands out a key for the same value, so the copy and the source each drop their
      // own key.
      copy.key = (src.owner && src.key) ? src.owner->KeyForValue(src.key) : src.key;
      break;
    default:
      // Every other type is copied as the whole 64-bit word, which also covers the narrower scalar
      // members.
      copy.u64 = src.u64;
      break;
  }
  dst = copy;
  return true;
}

void ClearOwnedValue(PropertyValue& value) {
  // A record marked not-owned is still emptied, but what it points to is left alone.
  if (!(value.flags & kPropFlagNotOwned)) {
    switch (value.type) {
      case kPropText:
        FreeBstr(value.text);
        break;
      case kPropGuid:
        delete value.guid;
        break;
      case kPropUnknown:
      case kPropDispatch:
        if (value.iface) value.iface->Release();
        break;
      case kPropKey:
        if (value.owner && value.key) value.owner->DropKey(value.key);
        break;
      default:
        break;
    }
  }
  value = PropertyValue{};
}

// Any type outside 2 to 9 yields 0, even when its data word is not 0.
LONG PropertyInt(const PropertyValue& value) { return (value.type >= 2 && value.type <= 9) ? value.i32 : 0; }

}  // namespace vantorel::detail

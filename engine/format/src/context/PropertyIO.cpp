// Reading and writing single format fields through the host's property objects.
#include <plastrum/format/PropertyIO.h>

namespace Present::PropertyIO {
namespace {

// Returns 0 for a null host or a refused SetValue, and 1 otherwise.
int Set(IKx2PropertyObject* host, uint32_t id, Kx2::ScopedPropertyValue& value) {
  return host && host->SetValue(id, *value) ? 1 : 0;
}

// The host's copy of property id in `value`; false when it is absent.
bool Get(IKx2PropertyObject* host, uint32_t id, Kx2::ScopedPropertyValue& value) {
  // Fills the scoped value's own storage. A null host also counts as absent.
  return host && host->GetValue(id, value.get());
}

}  // namespace

// The type comes from the caller, and only the 32-bit integer member is set.
int SetInt(IKx2PropertyObject* host, uint32_t id, uint16_t type, int32_t value) {
  Kx2::ScopedPropertyValue v;
  v->type = type;
  v->i32 = value;
  return Set(host, id, v);
}

// A 64-bit value goes in as two 32-bit words, low word first, always typed as unsigned 64-bit.
int SetWords(IKx2PropertyObject* host, uint32_t id, uint32_t low, uint32_t high) {
  Kx2::ScopedPropertyValue v;
  v->type = Kx2::kValueUInt64;
  v->words[0] = low;
  v->words[1] = high;
  return Set(host, id, v);
}

int SetFloat(IKx2PropertyObject* host, uint32_t id, float value) {
  Kx2::ScopedPropertyValue v;
  v->type = Kx2::kValueFloat;
  v->f32 = value;
  return Set(host, id, v);
}

int SetDouble(IKx2PropertyObject* host, uint32_t id, double value) {
  Kx2::ScopedPropertyValue v;
  v->type = Kx2::kValueDouble;
  v->f64 = value;
  return Set(host, id, v);
}

// A present property whose type lies outside Int8 to ULong still returns true, with *out set to 0.
bool GetInt(IKx2PropertyObject* host, uint32_t id, int32_t* out) {
  Kx2::ScopedPropertyValue v;
  if (!Get(host, id, v)) return false;
  *out = (v->type >= Kx2::kValueInt8 && v->type <= Kx2::kValueULong) ? v->i32 : 0;
  return true;
}

// Only the two 64-bit types carry words. Any other present type gives low = high = 0 and true.
bool GetWords(IKx2PropertyObject* host, uint32_t id, uint32_t* low, uint32_t* high) {
  Kx2::ScopedPropertyValue v;
  if (!Get(host, id, v)) return false;
  const bool wide = v->type == Kx2::kValueInt64 || v->type == Kx2::kValueUInt64;
  *low = wide ? v->words[0] : 0;
  *high = wide ? v->words[1] : 0;
  return true;
}

// A double is narrowed to float. Any other present type yields 0.0f and true.
bool GetFloat(IKx2PropertyObject* host, uint32_t id, float* out) {
  Kx2::ScopedPropertyValue v;
  if (!Get(host, id, v)) return false;
  if (v->type == Kx2::kValueFloat)
    *out = v->f32;
  else if (v->type == Kx2::kValueDouble)
    *out = static_cast<float>(v->f64);
  else
    *out = 0.0f;
  return true;
}

}  // namespace Present::PropertyIO

/*
 * Typed accessors over a dispatch interface: each method passes a fixed numeric dispatch id to
 * GetProperty, SetProperty or InvokeHelper and converts the Variant result with the
 * platform::VariantTo* helpers. Getters and setters of the same setting share an id, as with
 * paused (17) and the current sound device and sources (101, 107, 108). Methods with output values
 * build a Variant vector whose leading entries carry inputs and read their results back from the
 * later entries after the call. These methods hold no state of their own.
 */
#include "recording/CFBDorodizu.h"

using platform::DispatchKind;
using platform::Variant;

namespace {

// Shorthand for VariantToInt, used for every integer result and output slot below.
std::int32_t Int(const Variant& v) { return platform::VariantToInt(v); }

}  // namespace

// The output file is read and written through the same id, 1.
std::string CFBDorodizu::GetOutputFile() const { return platform::VariantToString(GetProperty(1)); }
void CFBDorodizu::SetOutputFile(const std::string& path) const { SetProperty(1, path); }
// Integers are wrapped as std::int32_t so the Variant carries a 32-bit value.
void CFBDorodizu::SetRecordMode(int mode) const { SetProperty(2, std::int32_t{mode}); }
// Record and Stop are invoked as methods, and their returned Variant is converted to bool.
bool CFBDorodizu::Record() const { return platform::VariantToBool(InvokeHelper(6, DispatchKind::Method)); }
bool CFBDorodizu::Stop() const { return platform::VariantToBool(InvokeHelper(7, DispatchKind::Method)); }
bool CFBDorodizu::GetRecordingInProgress() const { return platform::VariantToBool(GetProperty(9)); }
bool CFBDorodizu::GetPaused() const { return platform::VariantToBool(GetProperty(17)); }
std::string CFBDorodizu::GetWriteError() const { return platform::VariantToString(GetProperty(120)); }
// The byte count uses the 64-bit conversion, not Int.
std::int64_t CFBDorodizu::GetBytesKept() const { return platform::VariantToInt64(GetProperty(121)); }
void CFBDorodizu::SetPaused(bool paused) const { SetProperty(17, paused); }
void CFBDorodizu::SetCompatibilityMode(int mode) const { SetProperty(19, std::int32_t{mode}); }
void CFBDorodizu::SetOption24(bool value) const { SetProperty(24, value); }
void CFBDorodizu::SetRecordSound(bool value) const { SetProperty(32, value); }
void CFBDorodizu::SetCompressSound(bool value) const { SetProperty(33, value); }
void CFBDorodizu::SetSoundFormat(int format) const { SetProperty(34, std::int32_t{format}); }
// The frame rate goes into the Variant as a float.
void CFBDorodizu::SetFrameRate(float fps) const { SetProperty(47, fps); }
void CFBDorodizu::SetLogEnabled(bool value) const { SetProperty(58, value); }
void CFBDorodizu::SetOption83(bool value) const { SetProperty(83, value); }
int CFBDorodizu::GetSoundDeviceCount() const { return Int(GetProperty(84)); }

void CFBDorodizu::GetSoundDevice(int index, std::string& name, int& deviceId) const {
  // args[0] carries the index; the string and zero placeholders in args[1] and args[2] are read
  // back after the call as the name and device id.
  std::vector<Variant> args{std::int32_t{index}, std::string(), std::int32_t{0}};
  InvokeHelper(85, DispatchKind::Method, args);
  name = platform::VariantToString(args[1]);
  deviceId = Int(args[2]);
}

int CFBDorodizu::GetDefaultSoundDevice() const {
  // The single slot is output only and holds the default device after the call.
  std::vector<Variant> args{std::int32_t{0}};
  InvokeHelper(87, DispatchKind::Method, args);
  return Int(args[0]);
}

void CFBDorodizu::SelectSoundDevice(int index) const { InvokeHelper(88, DispatchKind::Method, {std::int32_t{index}}); }

CFBDorodizu::SourceInfo CFBDorodizu::GetSoundSourceInfo() const {
  // Three zeroed slots, all read back as the result's three fields.
  std::vector<Variant> args(3, Variant{std::int32_t{0}});
  InvokeHelper(89, DispatchKind::Method, args);
  return {Int(args[0]), Int(args[1]), Int(args[2])};
}

CFBDorodizu::SoundSource CFBDorodizu::GetSoundSource(int index) const {
  // Six slots: the index goes in args[0], and args[1] to args[5] are read back as the five fields.
  std::vector<Variant> args(6, Variant{std::int32_t{0}});
  args[0] = std::int32_t{index};
  InvokeHelper(90, DispatchKind::Method, args);
  return {Int(args[1]), Int(args[2]), Int(args[3]), Int(args[4]), Int(args[5])};
}

int CFBDorodizu::GetSoundSourceCount() const { return Int(GetProperty(91)); }
int CFBDorodizu::GetVistaSoundSourceCount() const { return Int(GetProperty(96)); }

CFBDorodizu::VistaSoundSource CFBDorodizu::GetVistaSoundSource(int index) const {
  // The index, then three string slots and two integer slots; args[1] to args[5] become the
  // result.
  std::vector<Variant> args{std::int32_t{index}, std::string(), std::string(), std::string(), std::int32_t{0},
                            std::int32_t{0}};
  InvokeHelper(97, DispatchKind::Method, args);
  return {platform::VariantToString(args[1]), platform::VariantToString(args[2]), platform::VariantToString(args[3]),
          Int(args[4]), Int(args[5])};
}

int CFBDorodizu::GetCurrentSoundDevice() const { return Int(GetProperty(101)); }
// Same id, 101, as GetCurrentSoundDevice.
void CFBDorodizu::SetCurrentSoundDevice(int device) const { SetProperty(101, std::int32_t{device}); }
std::string CFBDorodizu::GetVistaCurrentSourceName() const { return platform::VariantToString(GetProperty(102)); }
int CFBDorodizu::GetCurrentSoundSource() const { return Int(GetProperty(107)); }
void CFBDorodizu::SetCurrentSoundSource(int index) const { SetProperty(107, std::int32_t{index}); }
int CFBDorodizu::GetVistaCurrentSoundSource() const { return Int(GetProperty(108)); }
void CFBDorodizu::SetVistaCurrentSoundSource(int index) const { SetProperty(108, std::int32_t{index}); }
bool CFBDorodizu::GetRecordPCSounds() const { return platform::VariantToBool(GetProperty(110)); }
// Same id, 110, as GetRecordPCSounds.
void CFBDorodizu::SetRecordPCSounds(bool value) const { SetProperty(110, value); }

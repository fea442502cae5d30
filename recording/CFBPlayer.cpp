/*
 * Each call forwards to the playback component by dispatch id: properties go through SetProperty,
 * methods through InvokeHelper, and Open and Play turn the returned variant into a bool.
 */
#include "recording/CFBPlayer.h"

using platform::DispatchKind;

void CFBPlayer::SetFile(const std::string& path) const { SetProperty(1, path); }
bool CFBPlayer::Open() const { return platform::VariantToBool(InvokeHelper(2, DispatchKind::Method)); }
bool CFBPlayer::Play() const { return platform::VariantToBool(InvokeHelper(3, DispatchKind::Method)); }
void CFBPlayer::Stop() const { InvokeHelper(18, DispatchKind::Method); }
void CFBPlayer::SetVideoWindow(std::int64_t windowHandle) const {
  InvokeHelper(48, DispatchKind::Method, {windowHandle});
}
void CFBPlayer::SetLogEnabled(bool value) const { SetProperty(56, value); }

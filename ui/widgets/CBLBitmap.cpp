/*
 * Loads the program's PNG bitmaps by resource number; for example, 154 is read from
 * bitmaps/154.png under the resource folder.
 */
#include "ui/widgets/CBLBitmap.h"

#include "logging/Log.h"
#include "ui/widgets/ProgramResources.h"

std::string CBLBitmap::ResourcePath(int resourceId) {
  return (ProgramResourceFolder() / "bitmaps" / (std::to_string(resourceId) + ".png")).string();
}

bool CBLBitmap::LoadBitmap(int resourceId) {
  std::string why;
  auto loaded = platform::Bitmap::LoadPng(ResourcePath(resourceId), &why);
  if (!loaded) {
    // Only the bitmap part is replaced, so a transparent colour set earlier stays.
    static_cast<platform::Bitmap&>(*this) = platform::Bitmap();
    Log(LOG_WARNING, "CBLBitmap::LoadBitmap: " + why);
    return false;
  }
  static_cast<platform::Bitmap&>(*this) = std::move(*loaded);
  return true;
}

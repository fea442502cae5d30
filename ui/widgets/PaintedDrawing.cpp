/*
 * Turns an owner-drawn control's fill, image file and recorded text runs into a Drawing flagged as
 * painted.
 */
#include "ui/widgets/PaintedDrawing.h"

platform::Drawing PaintedDrawing(std::int64_t fill, std::string image, const std::vector<platform::TextRun>& texts) {
  platform::Drawing drawing;
  drawing.painted = true;
  drawing.fill = fill;
  drawing.image = std::move(image);
  // Each run's font is flattened to its height, weight and face name.
  for (const platform::TextRun& run : texts)
    drawing.texts.push_back(platform::DrawnText{run.text, run.rect, run.format, run.color, run.font.height,
                                                run.font.weight, run.font.faceName});
  return drawing;
}

#pragma once
// The once-per-picture look at a 32-bit picture's alpha the blitter and the
// painter choose by: which alpha row loop suits it, and which rectangle of it
// covers whatever lies below.
#include "engine/core/resources/image_data.h"

// The picture's summary, worked out now if it is still pending. Pictures
// that are never summarised (and palette ones) get a summary that assumes
// nothing: runs, and no covering rectangle.
const AlphaSummary& SummariseAlpha(const ImageData& image);

// The same work on any pixels, for tests and for the above: `width` x `rows`
// pixels of 4 bytes; `alpha_channel` says alpha 255 covers (else alpha not 0).
AlphaSummary ComputeAlphaSummary(const uint8_t* pixels, int32_t width, int32_t rows, bool alpha_channel,
                                 bool single_frame);

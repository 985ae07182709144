#pragma once
// Writes a pixel frame of the screen as an RGB PNG, for golden frames and for people to look at.
#include <filesystem>

#include "DOSScreen.hpp"

// The frame's palette, or the sixteen text colours where it has none; false on any failure.
bool writeFramePng(const DOSPixelFrame& frame, const std::filesystem::path& path);

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writes a pixel frame (or a rendered text screen) of the screen as an RGB PNG, for golden frames and for
// people to look at.
#include <filesystem>

#include "DOSScreen.hpp"
#include "RGBAImage.hpp"

// The frame's palette, or the sixteen text colours where it has none; false on any failure.
bool writeFramePng(const DOSPixelFrame& frame, const std::filesystem::path& path);
// A rendered picture as RGB (alpha dropped); false on any failure.
bool writeImagePng(const RGBAImage& image, const std::filesystem::path& path);

#pragma once
// The loading picture: data/ui/loadscreen.toml describes the picture the
// program shows while it starts in full-screen mode, written as
// "loadscreen.bmp" (uncompressed, 24 bits a pixel, rows bottom up) in the
// program folder.
//
//   width = 480                    16 to 2048
//   height = 270                   16 to 2048
//   top = [r, g, b]                the background's colour at the top row
//   bottom = [r, g, b]             and at the bottom row (a vertical blend)
//   border = [r, g, b]             the frame's colour
//   border_width = 4               0 to a quarter of the smaller side
//   emblem = [r, g, b]             a diamond in the middle
//   emblem_size = 60               its half-diagonal in pixels, 0 for none
//
// Colours are 0 to 255.

#include <cstdint>
#include <string>
#include <vector>

// The picture's file bytes from the description. False with the reason.
bool DKBuildLoadingPicture(const std::string& sourceFile, std::vector<uint8_t>& bytes, std::string& error);
// Writes the source folder's "ui/loadscreen.toml" as the game folder's
// "loadscreen.bmp" (under a temporary name, then renamed). No description is
// no failure.
bool DKWriteLoadingPicture(const std::string& sourceFolder, const std::string& gameFolder, std::string& error);

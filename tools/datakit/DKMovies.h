#pragma once
// The data kit's movies: uncompressed AVI files (24-bit frames stored
// bottom-up, 16-bit mono PCM sound) drawn from data/movies/movies.toml.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/DKKit.h"

struct DKMovieSource {
    std::string file;
    uint32_t width = 0, height = 0, fps = 0, seconds = 0;
    uint32_t tone = 0; // Hz; 0 for silence
    std::string pattern;
};

// The frame f of a movie as rows of blue, green, red bytes, top row first
// (width x 3 bytes a row, no padding).
std::vector<uint8_t> DKMovieFrame(const DKMovieSource& movie, uint32_t f);
// The whole AVI file. False with error for a source out of its ranges.
bool DKWriteMovie(const DKMovieSource& movie, std::vector<uint8_t>& bytes, std::string& error);
// Every movie of data/movies/movies.toml as "Movies\NAME".
bool DKBuildMovies(const std::string& sourceFolder, DKFiles& files, std::string& error);

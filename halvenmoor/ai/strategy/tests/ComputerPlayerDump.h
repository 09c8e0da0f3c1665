#pragma once
// A computer player's out-of-synch dump lines as text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/units/ZVArchive.h"

// The bytes a record's field visit writes (expected to succeed), and the
// result of reading bytes into one.
template <class Record>
std::vector<uint8_t> RecordBytes(Record& record)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    record.Visit(w);
    EXPECT_EQ(w.Result(), 0);
    return bytes;
}

template <class Record>
long ReadRecord(Record& record, const std::vector<uint8_t>& bytes)
{
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    record.Visit(r);
    return r.Result();
}

// What the writer prints to a file, as text.
template <class Write>
std::string PrintedText(Write write)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

inline std::string DumpOf(ZVComputerPlayer& player)
{
    return PrintedText([&](std::FILE* out) { player.DumpParameters(out); });
}

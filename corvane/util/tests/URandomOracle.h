#pragma once
// Runs urandom_oracle.py, the Python recomputation of the generator, and
// reads the numbers it prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<long long> RunRandomOracle(const std::string& arguments)
{
    // The script lies beside this header; CORVANE_SOURCE_DIR names the tree
    // when it is set, else the path this header was compiled from does.
    std::string script;
    if (const char* source = std::getenv("CORVANE_SOURCE_DIR")) {
        script = std::string(source) + "/corvane/util/tests/urandom_oracle.py";
    } else {
        script = __FILE__;
        script = script.substr(0, script.find_last_of('/') + 1) + "urandom_oracle.py";
    }
    const std::string command = "python3 '" + script + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::vector<long long> numbers;
    long long n;
    while (std::fscanf(pipe, "%lld", &n) == 1) numbers.push_back(n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return numbers;
}

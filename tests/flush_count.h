// Standard output captured with its flushes counted, for the printing that must not flush
// a line at a time: each flush of std::cout (std::endl, std::flush) is a system call where
// standard output is a file, a pipe or /dev/null.
#pragma once
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

// Takes std::cout's output while alive: its text, how many times it was flushed, how much of
// it the last flush covered (all of it, once an operation that ends with a flush returns) and
// how much each flush covered.
struct CountFlushes : std::streambuf {
    std::string text;
    size_t flushes = 0, flushed = 0;
    std::vector<size_t> flushedAt;
    std::streambuf* saved;

    CountFlushes() : saved(std::cout.rdbuf(this)) {}
    ~CountFlushes() override { std::cout.rdbuf(saved); }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, (size_t)n);
        return n;
    }
    int sync() override {
        flushes++;
        flushed = text.size();
        flushedAt.push_back(flushed);
        return 0;
    }
};

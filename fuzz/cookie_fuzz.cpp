// cookie_fuzz.cpp - libFuzzer target: the engine's cookie store takes Set-Cookie values and addresses from any
// server. The input is split at its first newline into a Set-Cookie value and the address it came from; storing
// must not crash, and what the store hands back for that address must hold no line break (it becomes a header).
#include "engine/cookiestore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view cookie = input.substr(0, newline);
    const std::string_view url = newline == std::string_view::npos ? std::string_view("http://h.example/")
                                                                   : input.substr(newline + 1);
    engine::CookieStore store;
    store.set(cookie, url, 1'700'000'000);
    const std::string header = store.header(url, 1'700'000'000);
    if (header.find_first_of("\r\n") != std::string::npos) {
        std::fprintf(stderr, "cookie_fuzz: a line break reached the Cookie header\n");
        std::abort();
    }
    engine::CookieStore::parseCookieDate(cookie);
    return 0;
}

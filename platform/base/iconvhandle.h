// iconvhandle.h - owns one iconv conversion descriptor.
#pragma once

#include <iconv.h>

class IconvHandle {
public:
    /// Opens a descriptor from one encoding to another; valid() says whether iconv knows both.
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

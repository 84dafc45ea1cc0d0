// tlslibrary.h - OpenSSL's start for the whole process, without the clean-up it would run at the process's exit.
#pragma once

/// Starts OpenSSL without its exit clean-up, once per process (later calls only answer). The first start in a
/// process decides whether OpenSSL frees its state among the exit handlers, so the program calls this before
/// anything else can use TLS, and every HTTP client before libcurl's own start. A thread still in a TLS request
/// while the process exits (a link-check worker a forced shut-down left running) then finds OpenSSL's state as it
/// was. False when OpenSSL could not start.
bool initTlsLibrary() noexcept;

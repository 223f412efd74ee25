#pragma once

#include "link/crypto/Sha256.h"
#include "link/wire/ByteCodecs.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

/*
    HMAC-SHA-256 (RFC 2104) over libsodium's streaming HMAC, and HKDF (RFC 5869)
    built on it: the key derivation and the proofs of the secure session. The
    HMAC states are wiped after each use. Any thread.
*/
namespace qo::link
{

/** One piece of a message: a pointer and a size. */
using MessagePart = std::pair<const void*, std::size_t>;

/** HMAC-SHA-256 of the parts concatenated in order, under `key`. */
Sha256Digest hmacSha256 (const void* key, std::size_t keySize, std::initializer_list<MessagePart> message) noexcept;

/**
    HKDF-SHA-256: PRK = HMAC(salt, input key material); T(i) = HMAC(PRK, T(i-1) ‖ info ‖ i);
    the first `length` bytes of T(1) T(2) …. Lengths above 255 × 32 give an empty result.
*/
Bytes hkdfSha256 (const void* inputKeyMaterial, std::size_t inputSize, const void* salt, std::size_t saltSize,
                  const void* info, std::size_t infoSize, std::size_t length);

} // namespace qo::link

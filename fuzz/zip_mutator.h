#pragma once
#include <cstddef>
#include <cstdint>

namespace soronea::fuzz {

// Mutation of zip packages (.xlsx, .ods) that keeps them valid zips: most mutations
// land in the inflated bytes of one entry, and the package is written back with every
// entry stored and a correct CRC. Raw byte mutation alone would almost always break
// the deflate stream or the CRC and never reach the XML readers. One mutation in
// eight is still a raw one, so that the zip layer itself is fuzzed too.
std::size_t mutateZip(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed);

// Crossover of two packages: an entry of the first is replaced by the entry of the
// same name in the second (or by a random one of it).
std::size_t crossOverZip(const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                         std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned seed);

}  // namespace soronea::fuzz

#pragma once

#include <QLatin1String>

#include <cstddef>

// QLatin1String's constructor from a bare pointer measures the text with strlen, which GCC folds
// at compile time and clang does not; a literal that brings its size keeps the module's name
// constants constexpr under both (the fuzz targets are built with clang).
constexpr QLatin1String operator""_l1(const char *text, std::size_t size)
{
    return QLatin1String(text, int(size));
}

// Fill libraries: ready-made one-beat phrases (two-beat for the triplet library) that the fill
// step chains together and drops into whole beats of a riff.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "generator/codes.h"
#include "style/parameters.h"

namespace riff {

inline constexpr int kMaxCellEvents = 8;
inline constexpr int kMaxCellLinks = 12;

// One phrase: codes and durations in hundredths, kept in step, and the cells of the same
// library that may follow it. A cell with `tot` 0 marks a number the library leaves empty.
struct FillCell {
  std::uint8_t tot = 0;
  std::array<Code, kMaxCellEvents> notes{};
  std::array<Hundredths, kMaxCellEvents> sleep{};
  std::uint8_t linkTot = 0;
  std::array<std::uint8_t, kMaxCellLinks> links{};

  constexpr bool exists() const { return tot > 0; }
  constexpr int length() const {
    int sum = 0;
    for (int i = 0; i < tot; ++i) sum += sleep[i];
    return sum;
  }
};

// Builds a cell from lists; used by the data tables only. Overlong lists are a compile error
// when evaluated in a constant expression (the write lands outside the array).
constexpr FillCell cell(std::initializer_list<Code> notes, std::initializer_list<Hundredths> sleep,
                        std::initializer_list<std::uint8_t> links) {
  FillCell c;
  if (notes.size() != sleep.size() || notes.size() > kMaxCellEvents || links.size() > kMaxCellLinks)
    throw "fill cell: notes and durations must be in step and within capacity";
  int i = 0;
  for (Code n : notes) c.notes[i++] = n;
  i = 0;
  for (Hundredths s : sleep) c.sleep[i++] = s;
  c.tot = static_cast<std::uint8_t>(notes.size());
  i = 0;
  for (std::uint8_t l : links) c.links[i++] = l;
  c.linkTot = static_cast<std::uint8_t>(links.size());
  return c;
}

// A library of cells numbered from 1: cells[k - 1] is cell k; `tot` is the highest number.
struct FillLibrary {
  std::string_view name;
  std::span<const FillCell> cells;
  // Length in hundredths that every cell of the library fills (100, or 200 for triplets).
  int cellLength;

  constexpr int tot() const { return static_cast<int>(cells.size()); }
  constexpr bool has(int number) const {
    return number >= 1 && number <= tot() && cells[number - 1].exists();
  }
  constexpr const FillCell& at(int number) const { return cells[number - 1]; }
};

// The library for a parameter record's `fillScale`.
const FillLibrary& fillLibrary(FillLibraryId id);

}  // namespace riff

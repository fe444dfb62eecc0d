// `zelvint-data content check`: proves that the shipped content holds together before a player
// finds out otherwise. Every sheet loads as its rows; every template, picture, icon, sound, font
// and word that a sheet, a file or the code names resolves (words in all four languages); the
// master data keeps the limits the stage builder relies on for every stage from 1 to 10,000; every
// template instantiates without a loading error; every listed skin has a way of the game to get it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace zelvint::content {

struct CheckOptions {
    // A resource folder to check instead of the default roots (the source tree's resources/ and
    // the build's generated resources/ with the encrypted sheets and synthesised sounds).
    std::optional<std::string> resources;
    int lastStage = 10000;
};

// Writes one line per problem ("<sheet> row <n> (id <id>), column <c>: …" or "<file>: …") and a
// summary; returns the number of problems.
int Check(const CheckOptions& options, std::ostream& out);

}  // namespace zelvint::content

#include "Config.hpp"

PelmoraConfig::PelmoraConfig(std::filesystem::path supportDir) : folder_(std::move(supportDir) / "Pelmora") {}

void PelmoraConfig::load(DOSLogic&) {}
bool PelmoraConfig::save(const DOSLogic&) { return false; }

#pragma once

// The five areas of the settings store. Each has one integer and one text
// section; lookups go through the areas in this order.
enum class CfgArea : int { General = 0, RfTest = 1, RfSing = 2, Pinout = 3, Dfu = 4 };
constexpr int kCfgAreaCount = 5;

// Name of the settings file: the tool's name followed by this suffix.
inline constexpr char kConfigFileSuffix[] = "_config.temp";

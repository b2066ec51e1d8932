// Name rules shared by the OMF readers and the import driver.
#pragma once

#include <cstdint>
#include <string>

// 0 for a character below 32 (every byte from 0x80 up, taken as signed) or one of " * / : < > ? \ |.
std::int32_t IsValidFileNameChar(signed char c);

// The name with every character that IsValidFileNameChar rejects turned into '_'.
std::string WithValidFileNameChars(std::string name);

// A name made safe for a file name: empty becomes "x"; within the first 256 characters every
// rejected character becomes '_'; leading and trailing blanks become 'x'.
void MakeSafeFileName(char* name);

// The first 255 characters of a name, made safe for a file name as MakeSafeFileName does.
std::string CleanName(const std::string& name);

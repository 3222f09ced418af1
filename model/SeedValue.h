// A one-time code seed field's value (field type 5): held as an
// otpauth://totp/ link in memory, stored parsed (model/FORMAT.md, "seed").
#pragma once

#include <string>

class RecordReader;
class RecordWriter;

// Parses link (an otpauth://totp/ link or a bare base32 secret) and writes
// the seed's bytes. False (nothing written) when it is not a time-based seed
// the program takes.
bool WriteSeedValue(const std::u16string& link, RecordWriter& writer);
// Reads a stored seed and gives it back as a canonical otpauth://totp/ link
// (issuer and account percent-encoded, every parameter named). False for a
// seed out of its bounds or running past the record.
bool ReadSeedValue(RecordReader& reader, std::u16string& link);
// The canonical link (as ReadSeedValue gives it) of a text that
// WriteSeedValue takes: a seed entered as a bare secret or a link in any
// spelling is held as the link a reload gives back. False when it is not
// a time-based seed the program takes.
bool CanonicalSeedLink(const std::u16string& text, std::u16string& link);

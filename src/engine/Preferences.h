#pragma once
// The preferences store: small int, float and string values by string key that survive restarts
// (settings, last account, chosen language). One file in the writable data folder.
//
// Each key holds exactly one typed value; setting a key with another type replaces it, and
// reading a key with the wrong getter returns the caller's default, as a typed store does.
//
// On disk (UTF-8 JSON, one object with one member object per value type):
//     {
//       "int":    { "level": 3 },
//       "float":  { "volume": 0.5, "gain": "inf" },
//       "string": { "account": "ann" }
//     }
// Floats that JSON cannot hold are written as the strings "nan", "inf" and "-inf". Unknown
// top-level members are ignored. A file that is unreadable or does not have this shape is
// logged as an error and replaced by an empty store; the next Save overwrites it.
//
// Writes: Set*/Delete* only change memory and mark the store dirty; the engine calls Save on
// pause and on quit, so a frame that changes many keys costs no disk traffic. Save is a no-op
// when nothing changed. Save is atomic: the new content goes to "<file>.tmp" in the same folder,
// is flushed and fsync'ed, then renamed over the file, so a crash mid-write leaves the previous
// file intact (a stale temp file is ignored by Open and overwritten by the next Save).
//
// Ownership: a plain value object; Shared() is the process-wide store the host opens on the data
// folder. Threading: main thread only.
#include <map>
#include <string>
#include <variant>

namespace hearth::engine {

class Preferences {
public:
    // File name used when Open is given a folder.
    static constexpr const char* FILE_NAME = "prefs.json";
    // Suffix of the temp file written beside the store during Save.
    static constexpr const char* TEMP_SUFFIX = ".tmp";

    Preferences() = default;

    // The process-wide store (opened by the host on the writable data folder).
    static Preferences& Shared();

    // Binds the store to a file and loads it, dropping any unsaved changes. A path ending in
    // ".json" is the file itself; anything else is a folder holding FILE_NAME (it need not exist
    // yet: Save creates it). A missing file is a fresh, empty store. Returns false when the file
    // existed but could not be read or parsed (logged; the store is then empty and dirty).
    bool Open(const std::string& folderOrFile);
    // The bound file, empty before Open.
    const std::string& FilePath() const { return mPath; }

    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the store if it changed since the last successful Open or Save. False (logged) when
    // no file is bound or the write fails; the store then stays dirty so a later Save retries.
    bool Save();
    bool IsDirty() const { return mDirty; }

private:
    using Value = std::variant<int, float, std::string>;

    void Put(const std::string& key, Value value);

    std::map<std::string, Value> mValues;
    std::string mPath;
    bool mDirty = false;
};

}  // namespace hearth::engine

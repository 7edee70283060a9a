// The registry store on Windows: the real registry of the current user, below
// a key of the test's own in the place of "ORVANE", removed afterwards.
#include "platform/os_calls.h"
#include "platform/platform_error.h"
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <process.h>
#include <windows.h>

namespace {

// The same key path and value name the program uses, but every call below passes root, so the test
// never touches the program's own key.
const std::string kKey(ov::kImportKeyPath);
const std::string kName(ov::kTextDirectoryValue);

class RegistryStore : public ::testing::Test {
protected:
    // RegDeleteTreeW removes root with all its subkeys and values, so each test starts without the
    // keys of an earlier one, even one that failed midway.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, ov::WideFromUtf8(root).c_str()); }

    // The value as the registry holds it, in UTF-16; nullopt when missing.
    std::optional<std::wstring> RawValue(const std::string& keyPath, const std::string& name) const
    {
        const std::wstring path = ov::WideFromUtf8(root + "\\" + keyPath);
        wchar_t data[1024] = {};
        // RegGetValueW counts size in bytes, 2048 here; with RRF_RT_REG_SZ a value of another type
        // fails the call and reads as nullopt.
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), ov::WideFromUtf8(name).c_str(), RRF_RT_REG_SZ, nullptr,
                         data, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(data);
    }

    // The process id keeps two test processes running at once from sharing, and deleting, each
    // other's keys.
    const std::string root = "ORVANE-test-" + std::to_string(_getpid());
};

TEST_F(RegistryStore, WritesAStringValueThatReadsBackByteForByte)
{
    struct Case {
        const char* value;    // UTF-8
        const wchar_t* held;  // what the registry holds
    };
    // A two-byte and a three-byte UTF-8 sequence each become one UTF-16 unit; the empty string
    // must read back as empty, not nullopt.
    const Case cases[] = {
        {"C:\\Data\\", L"C:\\Data\\"},
        {"Z:\\work\\M\xC3\xBCller \xE6\x97\xA5\\", L"Z:\\work\\M\u00FCller \u65E5\\"},
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case overwrites the same value, so the later cases also check that a write replaces
        // the earlier data.
        ov::WriteRegistryStringBelow(root, kKey, kName, c.value);
        EXPECT_EQ(RawValue(kKey, kName), std::wstring(c.held));
        EXPECT_EQ(ov::ReadRegistryStringBelow(root, kKey, kName), std::string(c.value));
    }
}

TEST_F(RegistryStore, WritingKeepsEveryOtherValueAndKey)
{
    ov::WriteRegistryStringBelow(root, kKey, "Other", "kept");
    ov::WriteRegistryStringBelow(root, "Import\\OV2020", kName, "D:\\last year\\");
    ov::WriteRegistryStringBelow(root, kKey, kName, "C:\\first\\");
    ov::WriteRegistryStringBelow(root, kKey, kName, "C:\\second\\");
    EXPECT_EQ(ov::ReadRegistryStringBelow(root, kKey, kName), "C:\\second\\");
    EXPECT_EQ(ov::ReadRegistryStringBelow(root, kKey, "Other"), "kept");
    EXPECT_EQ(ov::ReadRegistryStringBelow(root, "Import\\OV2020", kName), "D:\\last year\\");
}

TEST_F(RegistryStore, AMissingValueOrKeyReadsAsNothing)
{
    EXPECT_EQ(ov::ReadRegistryStringBelow(root, kKey, kName), std::nullopt);
    ov::WriteRegistryStringBelow(root, kKey, "Other", "x");
    // The key now exists, so this checks a missing value apart from a missing key.
    EXPECT_EQ(ov::ReadRegistryStringBelow(root, kKey, kName), std::nullopt);
}

TEST_F(RegistryStore, AKeyThatCannotBeCreatedGivesTheRegistrysMessage)
{
    // A key name is at most 255 characters long.
    const std::string longKey = "Import\\" + std::string(300, 'K');
    try {
        ov::WriteRegistryStringBelow(root, longKey, kName, "C:\\x\\");
        ADD_FAILURE() << "created a key with an overlong name";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::CreateKey);
        // The message names the key below root alone.
        EXPECT_EQ(std::string(e.what()), "Failed to create key " + longKey);
    }
}

} // namespace

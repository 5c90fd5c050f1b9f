/*
 * Sets up a store's tables on a new durable session, and turns replay bytes into the hex text in
 * which they are sent to and read from the database.
 */
#include "PgVerifiedRows.h"

namespace lbserver {

std::unique_ptr<PgConnection> OpenBoardSession(const std::string& url, std::span<const StatementText> statements,
                                               const char* setupLockKey,
                                               const std::function<void(PgConnection&)>& setUp) {
    auto session = std::make_unique<PgConnection>(url, PgConnection::Commit::Durable, statements);
    // The advisory lock belongs to the transaction, so COMMIT or ROLLBACK frees it and a waiting
    // instance then finds the finished tables.
    InTransaction(*session, [&] {
        session->Exec((std::string("SELECT pg_advisory_xact_lock(") + setupLockKey + ")").c_str());
        setUp(*session);
    });
    return session;
}

std::string ToHex(const std::string& bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, byte 0xAF would be negative and index before the digits; as 175 it
        // gives 10 and 15, "af".
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    // Setting bit 0x20 folds capitals to small letters, so "AF" and "af" both give 10 * 16 + 15 =
    // 175.
    const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(value(hex[2 * i]) * 16 + value(hex[2 * i + 1]));
    return bytes;
}

}  // namespace lbserver

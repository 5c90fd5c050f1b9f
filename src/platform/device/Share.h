#pragma once
// Sharing a plain-text message through another application. On the desktop the body goes to
// the clipboard; the headless backend only records. Failures are thrown as std::runtime_error
// carrying the backend's message.
#include <string>
#include <vector>

namespace rg {

struct ShareRequest {
    std::string title;
    std::string subject;
    std::string body;
    bool operator==(const ShareRequest&) const = default;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    virtual void ShareText(const std::string& title, const std::string& subject, const std::string& body) = 0;

    // Every request that was carried out, in order.
    const std::vector<ShareRequest>& Requests() const { return requests_; }

    // The application's share sheet, Application::Get().share: set by the application, which owns
    // it; null when none.
    static ShareSheet* Device();
    static void SetDevice(ShareSheet* sheet);

protected:
    std::vector<ShareRequest> requests_;
};

class HeadlessShareSheet : public ShareSheet {
public:
    void ShareText(const std::string& title, const std::string& subject, const std::string& body) override;
    // While set, every request throws std::runtime_error with this message; empty clears it.
    void SetFailure(std::string message) { failure_ = std::move(message); }

private:
    std::string failure_;
};

// Copies the body to the clipboard; needs SDL's video subsystem.
class ClipboardShareSheet : public ShareSheet {
public:
    ~ClipboardShareSheet() override;
    void ShareText(const std::string& title, const std::string& subject, const std::string& body) override;
};

}  // namespace rg

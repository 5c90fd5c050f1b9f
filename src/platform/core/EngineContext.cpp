#include "platform/core/EngineContext.h"

namespace rg {
namespace {

// The one mutable global of the engine: which context is current.
CurrentContext* newestScope = nullptr;

}  // namespace

EngineContext& EngineContext::Current() {
    if (newestScope) return newestScope->Context();
    // Never destroyed: a log line from another static's destructor still has somewhere to go.
    static EngineContext* const process = new EngineContext(EngineContext::kProcess);
    return *process;
}

std::shared_ptr<void>& per_run::CurrentSlot(const void* key) { return EngineContext::Current().perRun_[key]; }

EngineContext::EngineContext() : log(Current().log) {}

EngineContext::EngineContext(ProcessContextTag) {}

EngineContext::~EngineContext() {
    for (const CurrentContext* scope = newestScope; scope; scope = scope->older_)
        RG_ASSERT(&scope->Context() != this, "a context is destroyed while it is current");
}

CurrentContext::CurrentContext(EngineContext& context) : context_(context), older_(newestScope) {
    if (older_) older_->newer_ = this;
    newestScope = this;
}

CurrentContext::~CurrentContext() {
    if (newer_) newer_->older_ = older_;
    else newestScope = older_;
    if (older_) older_->newer_ = newer_;
}

}  // namespace rg

#include "shell/session.h"

#include "sync/bot.h"
#include "sync/server_watch.h"
#include "sync/task_manager.h"
#include "sync/wiki_session.h"

namespace velmar {

TSession::TSession(const QString& programFolder)
    : corpus(std::make_unique<TCorpus>(programFolder)) {
    folders = corpus->folders;
}

TSession::~TSession() {
    // The bot, the task manager and the watch use the wiki session: they end first.
    bot.reset();
    tasks.reset();
    watch.reset();
    wiki.reset();
}

}  // namespace velmar

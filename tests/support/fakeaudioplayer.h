#pragma once

#include "services/audioplayer.h"

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QStringList>

#include <memory>

// A player for tests: records every request (also into a shared log when
// given one), accepts the paths listed as playable and fails the others.
// With holdRequests set, a request stays open until settle(); a newer
// request supersedes the open one, as the real player does.
class FakeAudioPlayer : public tallowick::AudioPlayer
{
public:
    using Outcome = tallowick::AudioPlayOutcome;

    QStringList requests;
    QSet<QString> playable;
    bool holdRequests = false;
    QStringList *log = nullptr;

    ~FakeAudioPlayer() override
    {
        // An open request dies with the player: its future is cancelled.
        m_pending.reset();
    }

    QFuture<Outcome> play(const QString &assetPath) override
    {
        requests.append(assetPath);
        if (log)
            log->append(QStringLiteral("play ") + assetPath);
        if (m_pending)
            complete(Outcome{Outcome::Status::Superseded, {}});
        const Outcome outcome =
            playable.contains(assetPath)
                ? Outcome{Outcome::Status::Accepted, {}}
                : Outcome{Outcome::Status::Failed, QStringLiteral("not found: ") + assetPath};
        if (!holdRequests)
            return QtFuture::makeReadyFuture(outcome);
        m_pending = std::make_shared<QPromise<Outcome>>();
        m_pendingOutcome = outcome;
        m_pending->start();
        return m_pending->future();
    }

    bool hasOpenRequest() const { return m_pending != nullptr; }

    // Settles the open request with what the path deserves.
    void settle() { complete(m_pendingOutcome); }

private:
    void complete(const Outcome &outcome)
    {
        auto promise = std::move(m_pending);
        m_pending.reset();
        promise->addResult(outcome);
        promise->finish();
    }

    std::shared_ptr<QPromise<Outcome>> m_pending;
    Outcome m_pendingOutcome;
};

#include "model/sync/PayloadPipe.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "secure/Wipe.h"

namespace bundles {

namespace {

// Enough to keep the encoder busy while a piece is sealed and written, and
// little clear payload in memory at once.
constexpr size_t kPiecesAhead = 4;
// Below this many objects the encoding takes less than a thread's start.
constexpr size_t kObjectsForAThread = 256;

struct Piece {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    bool last = false;
};

class Pipe {
public:
    explicit Pipe(size_t piece) : piece_(piece) {}
    ~Pipe() {
        for (Piece& p : ready_)
            secure::Wipe(p.bytes.data(), p.bytes.size());
        for (std::vector<uint8_t>& b : spare_)
            secure::Wipe(b.data(), b.size());
    }

    // The encoder's side: false when the caller stopped taking pieces.
    bool Put(const uint8_t* data, size_t size, bool last) {
        std::vector<uint8_t> buffer;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopped_ || ready_.size() < kPiecesAhead; });
            if (stopped_)
                return false;
            if (!spare_.empty()) {
                buffer = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        try {
            buffer.resize(piece_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (size != 0)
            std::memcpy(buffer.data(), data, size);
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(Piece{std::move(buffer), size, last});
        }
        changed_.notify_all();
        return true;
    }
    void Finish(bool encoded) {
        {
            std::lock_guard lock(mutex_);
            encoded_ = encoded;
            finished_ = true;
        }
        changed_.notify_all();
    }

    // The caller's side: every piece in order, to the last; false when the
    // encoding failed or consume did.
    bool Drain(const PayloadPut& consume) {
        bool consumed = true, sawLast = false;
        while (consumed && !sawLast) {
            Piece p;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
                if (ready_.empty())
                    break;  // ended without its last piece: the encoding failed
                p = std::move(ready_.front());
                ready_.pop_front();
            }
            changed_.notify_all();
            consumed = consume(p.bytes.data(), p.size, p.last);
            sawLast = p.last;
            secure::Wipe(p.bytes.data(), p.size);
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(p.bytes));
        }
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        return consumed && sawLast;
    }
    bool Encoded() {
        std::lock_guard lock(mutex_);
        return encoded_;
    }

private:
    const size_t piece_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    bool stopped_ = false, finished_ = false, encoded_ = false;
};

}  // namespace

bool EncodeAlongside(const merge::SafeImage& image, const MetaRecord& meta, size_t piece,
                     const PayloadPut& consume) {
    if (piece == 0)
        return false;
    if (image.cards.size() + image.folders.size() + image.templates.size() < kObjectsForAThread)
        return EncodeImageInPieces(image, meta, piece, consume);
    Pipe pipe(piece);
    std::thread encoder;
    try {
        encoder = std::thread([&] {
            bool encoded = false;
            try {
                encoded = EncodeImageInPieces(image, meta, piece,
                                              [&pipe](const uint8_t* data, size_t size, bool last) {
                                                  return pipe.Put(data, size, last);
                                              });
            } catch (...) {
                encoded = false;
            }
            pipe.Finish(encoded);
            // The clear texts the encoding went through must not stay in
            // its stack, which the C library keeps for the next thread.
            secure::WipeUnusedStack();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the same pieces, one after the other.
        return EncodeImageInPieces(image, meta, piece, consume);
    }
    const bool drained = pipe.Drain(consume);
    encoder.join();
    return drained && pipe.Encoded();
}

}  // namespace bundles

/*
 * Turns a unit of possibly equal files into shared digests while reading as little as it can.
 * settleUnit first sets aside files that no longer match their probe and files without data, then
 * hands the rest to readSideBySide in rounds, each led by the first file still unsettled. The
 * state of each file carries the outcome back, and the files marked as differing form the next
 * round. A set found equal gets its digest at once or is left as a lead, which hashLeads later
 * reads again and hashes in lanes.
 */
#include "infrastructure/scanning/SideBySideReading.h"

#include "infrastructure/scanning/ContentDigest.h"
#include "infrastructure/scanning/Sha256Lanes.h"
#include "infrastructure/scanning/ZeroDigests.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace ovra {

void readSideBySide(std::span<SideBySide*> files, std::int64_t size, std::span<char> first, std::span<char> next,
                    std::stop_token stop, Sha256* leadHash) {
    SideBySide& lead = *files.front();
    auto others = files.subspan(1);
    // Files that still equalled a lead now lost may be equal to each other. Marked as differing,
    // they stay in settleUnit's next round, which reads them again from offset 0 under another
    // lead.
    auto leadLost = [&] {
        lead.state = SideBySide::failed;
        for (SideBySide* f : others)
            if (f->state == SideBySide::reading) f->state = SideBySide::differs;
    };
    for (std::int64_t offset = 0;;) {
        if (stop.stop_requested()) {
            for (SideBySide* f : files) f->state = SideBySide::failed;
            return;
        }
        const std::size_t want = pieceLength(first.size(), offset, size);
        const long n = readPiece(lead.file, first.data(), want, offset, size);
        if (n < 0 || offset + n > size) return leadLost();
        bool anyEqual = false;
        for (SideBySide* f : others) {
            if (f->state != SideBySide::reading) continue;
            const long got = readPiece(f->file, next.data(), want, offset, size);
            if (got < 0)
                f->state = SideBySide::failed;
            else if (got != n || std::memcmp(first.data(), next.data(), static_cast<std::size_t>(n)) != 0)
                f->state = SideBySide::differs;
            else
                anyEqual = true;
        }
        if (!anyEqual) {
            lead.state = SideBySide::unique;
            return;
        }
        if (leadHash) leadHash->update(first.data(), static_cast<std::size_t>(n));
        offset += n;
        // The loop ends on a piece shorter than asked for, and that is the proper end just when
        // the offset has come to the expected size.
        if (static_cast<std::size_t>(n) < want) {
            if (offset != size) return leadLost(); // shrunk while being read
            break;
        }
    }
    // The last piece still had a file equal to it, so a lead marked equal stands for at least two
    // files.
    lead.state = SideBySide::equal;
    for (SideBySide* f : others)
        if (f->state == SideBySide::reading) f->state = SideBySide::equal;
}

// Sorts `leads` in place, so a digest has to be matched to its files through `unit` and `members`,
// not through the position the lead had before.
void hashLeads(std::span<Lead> leads, Sha256Lanes& lanes, std::span<char> buffer, std::stop_token stop) {
    constexpr std::size_t block = Sha256Lanes::blockSize;
    const std::size_t width = lanes.used();
    // Rounded down to whole blocks, so that a piece filling the slice leaves no part of a block
    // behind: 100000 bytes over 16 lanes give 6250 each, cut to 97 blocks or 6208 bytes.
    const std::size_t slice = buffer.size() / width / block * block;
    struct Lane {
        Lead* lead = nullptr;
        std::int64_t offset = 0; // read so far
        std::size_t filled = 0, used = 0;
        bool ended = false; // the last piece is in the slice
    };
    // Longest first, so that the lanes run out of files at about the same time.
    std::stable_sort(leads.begin(), leads.end(), [](const Lead& a, const Lead& b) { return a.size > b.size; });
    std::array<Lane, Sha256Lanes::width> lane;
    std::size_t next = 0;
    for (;;) {
        // Every lane holds a whole block of its file, or has no file left to take.
        std::uint32_t active = 0;
        std::array<const unsigned char*, Sha256Lanes::width> data{};
        std::size_t blocks = std::numeric_limits<std::size_t>::max();
        for (std::size_t l = 0; l < width; ++l) {
            Lane& at = lane[l];
            auto* const into = reinterpret_cast<unsigned char*>(buffer.data() + l * slice);
            while (at.lead || next < leads.size()) {
                if (!at.lead) {
                    // Replacing the whole Lane clears the offsets and the ended mark of the file
                    // before, and start does the same for the hash, which may have been given up
                    // halfway.
                    at = Lane{&leads[next++]};
                    lanes.start(l);
                }
                if (at.used == at.filled && !at.ended) {
                    const std::int64_t size = at.lead->size;
                    const std::size_t want = pieceLength(slice, at.offset, size);
                    // A stop counts as a failed read: the leads still to be read are taken and
                    // dropped one by one without a digest, until none is left and the loop ends.
                    const long n = stop.stop_requested()
                                       ? -1
                                       : readPiece(at.lead->file, reinterpret_cast<char*>(into), want, at.offset, size);
                    if (n < 0 || at.offset + n > size || (static_cast<std::size_t>(n) < want && at.offset + n != size)) {
                        at.lead = nullptr; // unreadable, grown or shrunk: no digest
                        continue;
                    }
                    at.offset += n;
                    at.filled = static_cast<std::size_t>(n);
                    at.used = 0;
                    at.ended = at.offset == size;
                }
                if (at.filled - at.used >= block) break;
                // Fewer than 64 bytes are left here, possibly none; finish takes them as the tail,
                // and the lane goes on to the next lead in the same pass.
                at.lead->digest = lanes.finish(l, into + at.used, at.filled - at.used);
                at.lead = nullptr;
            }
            if (!at.lead) continue;
            active |= 1u << l;
            data[l] = into + at.used;
            // The lanes advance together, so the one with the least data sets the step: with 6208
            // and 200 bytes left, both take 3 blocks (192 bytes), and the second ends with a tail
            // of 8.
            blocks = std::min(blocks, (at.filled - at.used) / block);
        }
        if (active == 0) return;
        lanes.update(data, active, blocks);
        for (std::size_t l = 0; l < width; ++l)
            if ((active >> l) & 1) lane[l].used += blocks * block;
    }
}

void settleUnit(std::vector<SideBySide>& files, std::span<const FileProbe* const> probes, std::int64_t size,
                std::span<char> first, std::span<char> next, std::stop_token stop, ZeroDigests& zeros,
                std::vector<std::optional<Sha256::Digest>>& out, std::size_t slot, std::vector<Lead>& leads,
                bool hashWhileReading) {
    std::vector<SideBySide*> pending;
    bool holes = false;
    for (SideBySide& f : files) {
        const FileProbe& probe = *probes[f.index];
        // The file opened must still be the one probed, by size, device and inode. `probes` and
        // `out` are looked up by the file's own index, not by its place in `files`.
        if (!f.file.isOpen() || f.file.size() != size || f.file.device() != probe.device || f.file.inode() != probe.inode) {
            f.state = SideBySide::failed;
        } else if (mayHoldNoData(f.file) && f.file.holdsNoData()) {
            holes = true;
            if (const auto digest = zeros.of(size, stop)) {
                f.state = SideBySide::equal;
                out[f.index] = *digest;
            } else {
                f.state = SideBySide::failed;
            }
        } else {
            pending.push_back(&f);
        }
    }
    std::vector<SideBySide*> unique;
    // Each round ends, for the lead never comes back as differing and so leaves `pending`. If
    // files 0 and 2 are equal, and 1 and 3 are, round one gives members 0b0101 and round two
    // 0b1010.
    while (pending.size() >= 2) {
        std::optional<Sha256> leadHash;
        if (hashWhileReading) leadHash.emplace();
        readSideBySide(pending, size, first, next, stop, leadHash ? &*leadHash : nullptr);
        std::uint32_t members = 0;
        for (SideBySide* f : pending) {
            if (f->state == SideBySide::unique) unique.push_back(f);
            if (f->state == SideBySide::equal) members |= 1u << f->index;
        }
        if (members != 0 && leadHash) {
            const Sha256::Digest digest = leadHash->digest();
            for (SideBySide* f : pending)
                if (f->state == SideBySide::equal) out[f->index] = digest;
        } else if (members != 0) {
            // Must come before the erase below, while the lead is still at the front. Its file is
            // moved out, which is harmless since an equal lead is not read again here.
            leads.push_back({std::move(pending.front()->file), size, slot, members, std::nullopt});
        }
        std::erase_if(pending, [](const SideBySide* f) { return f->state != SideBySide::differs; });
        for (SideBySide* f : pending) f->state = SideBySide::reading;
    }
    if (!holes) return;
    // At most one file is left in `pending`, one that differed from each lead before it and had no
    // partner to be read with.
    unique.insert(unique.end(), pending.begin(), pending.end());
    for (SideBySide* f : unique) {
        const FileProbe& probe = *probes[f->index];
        out[f->index] = contentDigest(std::move(f->file), probe, size, first, stop);
    }
}

} // namespace ovra

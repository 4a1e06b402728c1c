/*
 * Plays short effects and one streamed music track through OpenAL. An effect is decoded whole on
 * first use, cached by name in buffers_, and shared by the sources in playing_; music is decoded
 * piece by piece into four buffers that travel between its source and fillMusicBuffer(). update()
 * drives both, freeing finished effect sources and refilling spent music buffers, so music needs
 * it called more often than its queue runs out. Music requested before open() is parked and
 * started there.
 */
#include "al/sound_system.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "al/sound_decode.h"
#include "common/file_store.h"

namespace tg {

namespace {
inline constexpr int MUSIC_BUFFERS = 4;
// The four buffers together hold one second at 44.1 kHz, which is how late update() may come
// before the music runs dry. The chunk is counted in frames, so at 22050 Hz each buffer lasts half
// a second.
inline constexpr int MUSIC_CHUNK_FRAMES = 11025;  // a quarter second at 44.1 kHz
inline constexpr int MAX_EFFECTS = 48;            // sources playing at once
}  // namespace

// The decoder is opened on the memory of bytes, so bytes must stay unchanged while it lives.
// Members are destroyed in reverse order, which is why bytes is declared before decoder.
struct SoundSystem::Music {
    std::string name;
    std::string bytes;
    std::unique_ptr<SoundStream> decoder;
    int channels = 0, sampleRate = 0;
    bool loop = false;
    bool ended = false;
    unsigned source = 0;
    unsigned buffers[MUSIC_BUFFERS] = {};
    ~Music() {
        if (source) {
            alSourceStop(source);
            // OpenAL refuses to delete a buffer that is still attached to a source, so the queue
            // is detached before the buffers go.
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            alDeleteBuffers(MUSIC_BUFFERS, buffers);
        }
    }
};

SoundSystem::SoundSystem(std::string assetsDirectory, LogFn log)
    : assets_(std::move(assetsDirectory)), log_(std::move(log)) {}

SoundSystem::~SoundSystem() {
    // Everything made in the context is freed while that context is still current. Sources go
    // before the buffers they play, and the device is closed last.
    music_.reset();
    for (auto& [h, p] : playing_) {
        alSourceStop(p.source);
        alDeleteSources(1, &p.source);
    }
    for (auto& [name, b] : buffers_)
        if (b) alDeleteBuffers(1, &b);
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void SoundSystem::logOnce(const std::string& key, const std::string& line) {
    // insert() reports true only for a new key, so repeats are swallowed by key even if their text
    // differs.
    if (logged_.insert(key).second && log_) log_(line);
}

bool SoundSystem::open() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        logOnce("device", "No sound device; the game runs silently");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        logOnce("device", "The sound device would not start; the game runs silently");
        return false;
    }
    device_ = device;
    context_ = context;
    // Music asked for before the device was open starts now.
    if (pendingMusic_) {
        // Copied out before the reset because playMusic() begins with stopMusic(), which clears
        // pendingMusic_. context_ is already set, so the request is not parked again.
        const PendingMusic m = *pendingMusic_;
        pendingMusic_.reset();
        playMusic(m.name, m.loop, m.volume, m.rate);
    }
    return true;
}

void SoundSystem::declareSound(const std::string& name) {
    declared_.insert(name);
}

// Can be called again after it returns false: names already in buffers_ are skipped and loadDue_
// stays as it was until a pass reaches the end.
bool SoundSystem::preload(const std::function<bool()>& more) {
    if (!available()) {
        loadDue_ = false;
        return true;
    }
    for (const std::string& name : declared_) {
        const std::string path = assets_ + "/" + name;
        if (buffers_.count(name) || (arriving_ && !pathExists(path) && arriving_(path))) continue;
        if (more && !more()) return false;
        buffer(name);
    }
    loadDue_ = false;
    return true;
}

unsigned SoundSystem::buffer(const std::string& name) {
    auto it = buffers_.find(name);
    if (it != buffers_.end()) return it->second;
    // The entry is made with id 0 before the file is read, so a missing or damaged sound is
    // remembered as silent and not tried again.
    unsigned& id = buffers_[name];
    const std::string path = assets_ + "/" + name;
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes && arriving_ && arriving_(path)) {
        // Forgotten again, unlike a missing file, so that a later use looks for the file once
        // more.
        buffers_.erase(name);
        ++awaitedUses_;
        return 0;
    }
    if (!bytes) {
        logOnce(name, "Sound " + path + " is missing; it stays silent");
        return 0;
    }
    std::string why;
    const std::optional<DecodedSound> sound =
        decodeSound(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), &why);
    if (!sound) {
        logOnce(name, "Sound " + path + " is damaged (" + why + "); it stays silent");
        return 0;
    }
    alGenBuffers(1, &id);
    alBufferData(id, sound->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 sound->samples.data(), static_cast<ALsizei>(sound->samples.size() * sizeof(short)),
                 sound->sampleRate);
    return id;
}

SoundHandle SoundSystem::playSound(const std::string& name, bool loop, double volume, double rate) {
    if (!available() || !effectsEnabled_) return -1;
    // Finished effects are freed first so that they do not count against MAX_EFFECTS.
    update();
    const unsigned b = buffer(name);
    if (b == 0 || static_cast<int>(playing_.size()) >= MAX_EFFECTS) return -1;
    unsigned source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return -1;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(b));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, static_cast<float>(std::clamp(volume, 0.0, 1.0)));
    alSourcef(source, AL_PITCH, static_cast<float>(std::clamp(rate, 0.05, 8.0)));
    alSourcePlay(source);
    const SoundHandle handle = next_++;
    // Handles count up and are not reused, so one kept after its effect ended finds nothing in
    // playing_ and is ignored.
    playing_[handle] = Playing{source, name};
    return handle;
}

void SoundSystem::setSoundRate(SoundHandle sound, double rate) {
    auto it = playing_.find(sound);
    if (it != playing_.end())
        alSourcef(it->second.source, AL_PITCH, static_cast<float>(std::clamp(rate, 0.05, 8.0)));
}

void SoundSystem::stopSound(SoundHandle sound) {
    auto it = playing_.find(sound);
    if (it == playing_.end()) return;
    alSourceStop(it->second.source);
    alDeleteSources(1, &it->second.source);
    playing_.erase(it);
}

void SoundSystem::stopSoundsNamed(const std::string& name) {
    // Handles are collected first because stopSound() erases from playing_, which would invalidate
    // the iterator of the loop.
    std::vector<SoundHandle> named;
    for (const auto& [h, p] : playing_)
        if (p.name == name) named.push_back(h);
    for (SoundHandle h : named) stopSound(h);
}

void SoundSystem::setSoundEffectsEnabled(bool enabled) {
    effectsEnabled_ = enabled;
    if (!enabled) {
        std::vector<SoundHandle> all;
        for (const auto& [h, p] : playing_) all.push_back(h);
        for (SoundHandle h : all) stopSound(h);
    }
}

// Fills one buffer from music_, going back to the start as often as a looping track needs. With
// 5000 frames left, it reads those, rewinds, and takes 6025 from the beginning, so the loop has no
// gap. Returns false with the buffer untouched when no frame was read, and the caller must then
// not queue it.
bool SoundSystem::fillMusicBuffer(unsigned id) {
    Music& m = *music_;
    std::vector<short> pcm(static_cast<std::size_t>(MUSIC_CHUNK_FRAMES * m.channels));
    int got = 0;
    bool justWrapped = false;
    while (got < MUSIC_CHUNK_FRAMES) {
        const int n = m.decoder->read(pcm.data() + got * m.channels, MUSIC_CHUNK_FRAMES - got);
        if (n > 0) {
            got += n;
            justWrapped = false;
            continue;
        }
        // At the end: start again when looping, unless the stream is empty
        // (it would loop for ever).
        if (!m.loop || justWrapped || !m.decoder->rewind()) break;
        justWrapped = true;
    }
    if (got == 0) return false;
    // Only the frames read are uploaded, so the last piece of a track that does not loop is
    // shorter and carries no padding.
    alBufferData(id, m.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 got * m.channels * static_cast<int>(sizeof(short)), m.sampleRate);
    return true;
}

void SoundSystem::playMusic(const std::string& name, bool loop, double volume, double rate) {
    stopMusic();
    if (!available()) {
        pendingMusic_ = PendingMusic{name, loop, volume, rate};
        return;
    }
    const std::string path = assets_ + "/" + name;
    auto m = std::make_unique<Music>();
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        logOnce("music " + name, "Music " + path + " is missing; it stays silent");
        return;
    }
    m->bytes = std::move(*bytes);
    std::string why;
    m->decoder = SoundStream::open(reinterpret_cast<const unsigned char*>(m->bytes.data()),
                                   m->bytes.size(), &why);
    if (!m->decoder) {
        logOnce("music " + name, "Music " + path + " is damaged (" + why + "); it stays silent");
        return;
    }
    m->channels = m->decoder->channels();
    m->sampleRate = m->decoder->sampleRate();
    m->loop = loop;
    m->name = name;
    alGenSources(1, &m->source);
    alGenBuffers(MUSIC_BUFFERS, m->buffers);
    alSourcef(m->source, AL_GAIN, static_cast<float>(std::clamp(volume, 0.0, 1.0)));
    alSourcef(m->source, AL_PITCH, static_cast<float>(std::clamp(rate, 0.05, 8.0)));
    // Has to happen before the fill loop, since fillMusicBuffer() works on music_.
    music_ = std::move(m);
    int queued = 0;
    for (unsigned b : music_->buffers) {
        // A short track may need fewer than four buffers; the rest are never queued but are still
        // deleted with the others.
        if (!fillMusicBuffer(b)) break;
        alSourceQueueBuffers(music_->source, 1, &b);
        ++queued;
    }
    if (queued == 0) {
        music_.reset();
        return;
    }
    alSourcePlay(music_->source);
}

void SoundSystem::stopMusic() {
    music_.reset();
    pendingMusic_.reset();
}

bool SoundSystem::musicPlaying() const {
    return music_ && !music_->ended;
}

void SoundSystem::update() {
    if (!available()) return;
    std::vector<SoundHandle> done;
    for (const auto& [h, p] : playing_) {
        ALint state = 0;
        alGetSourcei(p.source, AL_SOURCE_STATE, &state);
        // A looping effect does not reach this state, so it stays until it is stopped by handle,
        // by name or by switching effects off.
        if (state == AL_STOPPED) done.push_back(h);
    }
    for (SoundHandle h : done) stopSound(h);

    if (!music_ || music_->ended) return;
    ALint processed = 0;
    alGetSourcei(music_->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        unsigned b = 0;
        alSourceUnqueueBuffers(music_->source, 1, &b);
        // At the end of the track the buffer stays out of the queue, which then drains to zero.
        if (fillMusicBuffer(b)) alSourceQueueBuffers(music_->source, 1, &b);
    }
    ALint state = 0, queued = 0;
    alGetSourcei(music_->source, AL_SOURCE_STATE, &state);
    alGetSourcei(music_->source, AL_BUFFERS_QUEUED, &queued);
    // A source stops by itself once its queue is used up, so a late update() and the true end look
    // alike here; only the count of queued buffers tells them apart.
    if (state != AL_PLAYING) {
        if (queued > 0)
            alSourcePlay(music_->source);  // it ran dry during a stall
        else
            music_->ended = true;
    }
}

}  // namespace tg

// The scene's characters: sprite sheets, straight moves, the player's own character with its
// reports, other players' characters and followers.
#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>

#include "engine/Node.h"
#include "engine/SpriteRenderer.h"
#include "engine/SpriteSequence.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/TweenManager.h"
#include "app/Util.h"
#include "scene/CharacterAnimation.h"
#include "scene/CharacterData.h"
#include "scene/CharacterFollower.h"
#include "scene/MainCharacterAnimation.h"
#include "scene/PlayerCharacterAnimation.h"

namespace hearth {

namespace {

float PlanarDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a) - glm::vec2(b)); }

}  // namespace

// CharacterData ------------------------------------------------------------------------------------

const CharacterData::Sprites& CharacterData::GetSprites(int facing) {
    if (m_Dict.empty()) {
        for (int k = 0; k < vCount; ++k) {
            Sprites list;
            for (int i = 0; i < hCount; ++i) {
                std::size_t at = static_cast<std::size_t>(k) * hCount + i;
                list.push_back(at < sprites.size() ? sprites[at] : nullptr);
            }
            m_Dict[k] = std::move(list);
        }
    }
    auto it = m_Dict.find(facing);
    if (it == m_Dict.end())
        throw std::out_of_range("CharacterData: no frames for facing " + std::to_string(facing) + " (" +
                                std::to_string(vCount) + " rows)");
    return it->second;
}

// CharacterAnimation -------------------------------------------------------------------------------

void CharacterAnimation::OnCreate() {
    m_Trans = GetTransform();
    InitData(character.Get());
}

void CharacterAnimation::InitData(CharacterData* data) {
    character = data;
    if (!data) return;
    if (engine::SpriteSequence* body = anim.Get()) body->SetSprites(data->GetSprites(Down));
    status = Down;
}

int CharacterAnimation::CalculateStatus(glm::vec3 d) {
    if (d.x > 0.5f) return Right;
    if (d.x < -0.5f) return Left;
    if (d.y > 0.5f) return Up;
    return Down;
}

void CharacterAnimation::SetStatus(int facing) {
    if (facing == status) return;
    CharacterData* data = character.Get();
    if (!data) throw std::runtime_error("CharacterAnimation.SetStatus: the character has no CharacterData");
    const auto& frames = data->GetSprites(facing);
    if (engine::SpriteSequence* body = anim.Get()) body->SetSprites(frames);
    status = facing;
}

void CharacterAnimation::SetAlpha(float alpha) {
    for (engine::SpriteRenderer* r : {Body(), shadow.Get()}) {
        if (!r) continue;
        glm::vec4 c = r->GetColor();
        c.a = alpha;
        r->SetColor(c);
    }
}

void CharacterAnimation::Fade() {
    engine::SpriteRenderer* body = Body();
    if (!body) return;
    engine::WeakRef<engine::SpriteRenderer> bodyRef(body), shadowRef(shadow.Get());
    auto setter = [bodyRef](float a) {
        if (engine::SpriteRenderer* r = bodyRef.Get()) {
            glm::vec4 c = r->GetColor();
            c.a = a;
            r->SetColor(c);
        }
    };
    auto& tweens = engine::TweenManager::Current();
    engine::Tween& seq = tweens.NewSequence();
    float from = body->GetColor().a;
    for (int step = 0; step < 6; ++step) {
        float to = step % 2 == 0 ? 0.0f : 1.0f;
        seq.Append(tweens.DoValue(from, to, 0.1, setter));
        from = to;
    }
    seq.SetTarget(body).OnComplete([bodyRef, shadowRef] {
        engine::SpriteRenderer* b = bodyRef.Get();
        engine::SpriteRenderer* s = shadowRef.Get();
        if (b && s) b->SetColor(s->GetColor());
    });
}

engine::SpriteRenderer* CharacterAnimation::Body() const {
    engine::SpriteSequence* body = anim.Get();
    return body ? body->GetNode()->Get<engine::SpriteRenderer>() : nullptr;
}

void CharacterAnimation::OnContactBegin(engine::Component* other) {
    if (other && other->GetNode()->GetName() == "trigger") SetAlpha(0.5f);
}

void CharacterAnimation::OnContactEnd(engine::Component* other) {
    if (other && other->GetNode()->GetName() == "trigger") SetAlpha(1.0f);
}

void CharacterAnimation::OnUpdate() { UpdateFrame(static_cast<float>(engine::Time::UnscaledDeltaTime())); }

void CharacterAnimation::UpdateFrame(float dt) {
    if (!m_IsMoving) return;
    m_MoveTime -= dt;
    if (m_MoveTime > 0) {
        SetPosition(GetPosition() + m_MoveSpeed * dt);
        return;
    }
    SetPosition({m_MoveTarget.x, m_MoveTarget.y, GetPosition().z});
    m_IsMoving = false;
    FinishMove();
}

void CharacterAnimation::FinishMove() {
    if (onFinish) {
        auto callback = onFinish;  // it may replace itself
        callback();
    }
}

glm::vec3 CharacterAnimation::GetPosition() const { return GetTransform()->GetLocalPosition(); }

void CharacterAnimation::SetPosition(glm::vec3 position) { GetTransform()->SetLocalPosition(position); }

void CharacterAnimation::MoveTo(glm::vec3 target, float speed) {
    glm::vec3 at = GetPosition();
    float d = PlanarDistance(at, target);
    if (!(d > 0)) {
        FinishMove();
        return;
    }
    glm::vec3 dir = glm::normalize(target - glm::vec3(at.x, at.y, 0.0f));
    SetStatus(CalculateStatus(dir));
    m_MoveTarget = target;
    m_MoveSpeed = dir * speed;
    m_MoveTime = d / speed;
    m_IsMoving = true;
}

// MainCharacterAnimation ---------------------------------------------------------------------------

void MainCharacterAnimation::SetPosition(glm::vec3 p) {
    m_Position = {p.x, p.y, 0.0f};
    GetTransform()->SetLocalPosition(m_Position);
}

void MainCharacterAnimation::MoveTo(glm::vec3 target, float speed) {
    m_IsStart = true;
    m_IsDirect = false;
    float d = PlanarDistance(m_Position, target);
    if (!(d > 0)) {
        FinishMove();
        return;
    }
    glm::vec3 dir = glm::normalize(target - m_Position);
    SetStatus(CalculateStatus(dir));
    m_MoveTarget = target;
    m_MoveSpeed = dir * speed;
    m_MoveTime = d / speed;
    m_IsMoving = true;
}

void MainCharacterAnimation::MoveDirect(glm::vec3 direction, float speed) {
    SetStatus(CalculateStatus(direction));
    m_MoveSpeed = direction * speed;
    m_IsDirect = true;
    m_IsStart = true;
    m_IsMoving = false;
}

void MainCharacterAnimation::StopDirect() {
    if (!m_IsDirect) return;
    m_IsDirect = false;
    SendStop();
}

void MainCharacterAnimation::Stop() {
    m_IsMoving = false;
    SendStop();
}

void MainCharacterAnimation::SendStop() {
    if (onStopStep) onStopStep(status, GetPosition(), static_cast<double>(Util::GetTime()));
    m_NextTick = 0;
}

void MainCharacterAnimation::SendWalk() {
    if (!m_IsMoving) return;
    glm::vec3 from = GetPosition();
    glm::vec3 to = m_MoveTime > Tick + 0.5f ? from + m_MoveSpeed * (Tick + 0.5f) : m_MoveTarget;
    if (onNextStep) onNextStep(from, to, static_cast<double>(m_LastTime), 0);
    m_NextTick = 0;
}

void MainCharacterAnimation::SendFree() {
    if (!m_IsDirect) return;
    if (onNextStep) onNextStep(GetPosition(), GetPosition(), static_cast<double>(m_LastTime), 1);
    m_NextTick = 0;
}

bool MainCharacterAnimation::Verify(glm::vec3 point) { return onVerify && onVerify(point); }

void MainCharacterAnimation::OnUpdate() {
    if (!m_IsMoving && !m_IsDirect) return;
    const std::int64_t now = Util::GetTime();
    if (m_IsStart) {  // the first frame of a move only takes the clock and reports
        m_IsStart = false;
        m_LastTime = now;
        if (m_IsMoving)
            SendWalk();
        else
            SendFree();
        return;
    }
    const float dt = static_cast<float>(now - m_LastTime) * 0.001f;
    m_LastTime = now;
    engine::WeakRef<MainCharacterAnimation> self(this);
    if (m_IsMoving) {
        UpdateFrame(dt);  // may arrive and start the next leg through onFinish
        if (!self) return;
        m_NextTick += dt;
        if (m_NextTick >= Tick) SendWalk();
    } else {
        glm::vec3 candidate = GetPosition() + m_MoveSpeed * dt;
        if (Verify(candidate) && Verify(candidate + m_Offset)) {
            if (!self) return;
            SetPosition(candidate);
        } else {
            if (!self) return;
            m_IsDirect = false;
            SendStop();
        }
        if (!self) return;
        m_NextTick += dt;
        if (m_NextTick >= Tick) SendFree();
    }
    if (self && onUpdate) onUpdate();
}

void MainCharacterAnimation::NamedZone(engine::Component* other, bool enter) {
    if (!other) return;
    const std::string& name = other->GetNode()->GetName();
    std::size_t cut = name.find('_');
    if (cut == std::string::npos) return;
    std::size_t next = name.find('_', cut + 1);
    std::string first = name.substr(0, cut);
    std::string second = name.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
    auto& callback = enter ? onEnterTrigger : onExitTrigger;
    if (callback) callback(first, second);
}

void MainCharacterAnimation::OnContactBegin(engine::Component* other) {
    CharacterAnimation::OnContactBegin(other);
    NamedZone(other, true);
}

void MainCharacterAnimation::OnContactEnd(engine::Component* other) {
    CharacterAnimation::OnContactEnd(other);
    NamedZone(other, false);
}

// PlayerCharacterAnimation -------------------------------------------------------------------------

void PlayerCharacterAnimation::MovePath(std::vector<glm::vec3> path, float speed) {
    mIndex = 0;
    mPath = std::move(path);
    mSpeed = speed;
    if (!mPath.empty()) MoveTo(mPath[0], speed);
}

void PlayerCharacterAnimation::FinishMove() {
    if (!mPath.empty() && mIndex < static_cast<int>(mPath.size()) - 1) {
        ++mIndex;
        MoveTo(mPath[static_cast<std::size_t>(mIndex)], mSpeed);
        return;
    }
    CharacterAnimation::FinishMove();
}

// CharacterFollower --------------------------------------------------------------------------------

void CharacterFollower::OnStart() {
    mTrans = GetTransform();
    mAnim = GetNode()->Get<CharacterAnimation>();
}

glm::vec3 CharacterFollower::TargetPoint() const {
    CharacterAnimation* l = leader.Get();
    if (!l) return mTrans ? mTrans->GetLocalPosition() : glm::vec3(0.0f);
    return PointBehind(*l);
}

glm::vec3 CharacterFollower::PointBehind(const CharacterAnimation& l) const {
    glm::vec3 p = l.GetTransform()->GetLocalPosition();
    switch (l.status) {
    case CharacterAnimation::Down: p.y += distance; break;
    case CharacterAnimation::Left: p.x += distance; break;
    case CharacterAnimation::Right: p.x -= distance; break;
    case CharacterAnimation::Up: p.y -= distance; break;
    default: break;
    }
    return p;
}

void CharacterFollower::OnUpdate() {
    if (CharacterAnimation* l = leader.Get()) {
        glm::vec3 target = PointBehind(*l);
        glm::vec3 own = mTrans->GetLocalPosition();
        if (PlanarDistance(own, target) > 0.1f) {
            glm::vec3 dir = glm::normalize(glm::vec3(target.x - own.x, target.y - own.y, 0.0f));
            if (CharacterAnimation* a = mAnim.Get()) a->SetStatus(CharacterAnimation::CalculateStatus(dir));
            mMoveTarget = {target.x, target.y, 0.0f};
            mMoveSpeed = dir * speed;
            mMoveTime = distance / speed;
            mIsMoving = true;
        } else {
            mIsMoving = false;
            return;
        }
    }
    if (!mIsMoving) return;
    const float dt = static_cast<float>(engine::Time::DeltaTime());
    mMoveTime -= dt;
    if (mMoveTime > 0) {
        mTrans->SetLocalPosition(mTrans->GetLocalPosition() + mMoveSpeed * dt);
    } else {
        mTrans->SetLocalPosition(mMoveTarget);
        mIsMoving = false;
    }
}

}  // namespace hearth

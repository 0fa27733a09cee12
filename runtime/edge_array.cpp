/*
 * Keeps one canonical copy of each distinct edge array so that equal transitions share a pointer.
 * intern measures the array with its terminator, hashes the edge addresses, searches the chain for
 * an equal array and copies it into a new node if there is none. The single table is created on
 * first use, and its nodes are freed by clear or by its destructor.
 */
#include "runtime/edge_array.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "foundation/base/hash_table.h"
#include "foundation/base/murmur_hash.h"
#include "runtime/edge.h"

namespace {

// A chain node followed by the canonical array, terminator included.
struct InternedArray : base::HashNode {
    // The array starts right behind the node, so both share one allocation and a single free
    // releases them.
    Edge** words() noexcept { return reinterpret_cast<Edge**>(this + 1); }
};

class InternTable {
  public:
    InternTable() = default;
    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;
    ~InternTable() { clear(); }

    Edge* const* intern(const Edge* const* array) {
        const size_t words = static_cast<size_t>(EdgeArray::size(array));
        const size_t bytes = words * sizeof(Edge*);
        const uint32_t hash = base::murmurHash2(array, bytes, 0);
        for (base::HashNode* node = table.getChain(hash); node != nullptr; node = node->next) {
            // A chain can mix different hashes; this spares comparing arrays that cannot be equal.
            if (node->hash != hash) continue;
            Edge** canonical = static_cast<InternedArray*>(node)->words();
            if (EdgeArray::equals(canonical, array)) return canonical;
        }
        void* memory = std::malloc(sizeof(InternedArray) + bytes);
        if (memory == nullptr) throw std::bad_alloc();
        InternedArray* node = new (memory) InternedArray();
        node->hash = hash;
        std::memcpy(node->words(), array, bytes);
        table.insert(node);
        return node->words();
    }

    void clear() {
        for (size_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
            base::HashNode* node = table.takeBucket(bucket);
            while (node != nullptr) {
                // The link must be read before the node that holds it is freed.
                base::HashNode* next = node->next;
                std::free(node);
                node = next;
            }
        }
        table.clear();
    }

    size_t size() const { return table.size(); }

  private:
    base::HashTable table;
};

InternTable& pool() {
    static InternTable arrays;
    return arrays;
}

}  // namespace

// The terminator counts, so an empty array gives 1 and a send with a receive gives 3.
int32_t EdgeArray::size(const Edge* const* array) noexcept {
    int32_t words = 1;
    while (array[words - 1] != nullptr)
        ++words;
    return words;
}

bool EdgeArray::equals(const Edge* const* a, const Edge* const* b) noexcept {
    if (a == b) return true;
    for (;; ++a, ++b) {
        // If one array is shorter, its null meets an edge here, so neither pointer runs past its
        // terminator.
        if (*a != *b) return false;
        if (*a == nullptr) return true;
    }
}

bool EdgeArray::isControllable(const Edge* const* array) noexcept {
    for (; *array != nullptr; ++array)
        if (!(*array)->controllable) return false;
    return true;
}

void EdgeArray::print(std::ostream& out, const Edge* const* array) {
    for (; *array != nullptr; ++array) {
        (*array)->write(out, 0);
        out << "\n";
    }
}

Edge* const* EdgeArrayPool::intern(const Edge* const* array) {
    return pool().intern(array);
}

void EdgeArrayPool::clear() {
    pool().clear();
}

size_t EdgeArrayPool::size() {
    return pool().size();
}

// Meshes, renderers with shared and own materials, materials in archives, and template
// fields that name other objects of the same template.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/object_tree.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/asset_fixture.h"

namespace {

using engine::Color;
using engine::Material;

TEST(MeshTest, TrianglesMustNameVerticesInThrees) {
  engine::Mesh m("quad");
  // Four vertices make 0 to 3 the valid indices; their positions play no part. The refused lists
  // are a count that is no multiple of three, an index one past the end and a negative one.
  m.SetVertices(std::vector<engine::Vector3>(4, engine::Vector3(0)));
  EXPECT_THROW(m.SetTriangles({0, 1}), std::invalid_argument);
  EXPECT_THROW(m.SetTriangles({0, 1, 4}), std::invalid_argument);
  EXPECT_THROW(m.SetTriangles({0, -1, 2}), std::invalid_argument);
  m.SetTriangles({0, 2, 3, 0, 3, 1});
  EXPECT_EQ(m.triangles().size(), 6u);
}

TEST(RendererTest, OwnMaterialIsACopyThatLeavesTheSharedOneAlone) {
  Material shared("road", "tint");
  shared.SetColor("_Tint", Color{1, 1, 1, 1});
  shared.SetFloat("_Glow", 0.5f);
  engine::Renderer r;
  EXPECT_EQ(r.material(), nullptr);
  r.SetSharedMaterial(&shared);
  // The first call to material() copies the shared material and installs the copy in the renderer.
  // That is why sharedMaterial() returns the copy further down: reading through this accessor
  // changes the renderer.
  Material* own = r.material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(own->name(), "road (Instance)");
  EXPECT_EQ(own->GetFloat("_Glow"), 0.5f);
  own->SetColor("_Tint", Color{2, 1, 1, 1});
  EXPECT_EQ(shared.GetColor("_Tint").r, 1);
  EXPECT_EQ(r.material(), own);  // made once
  EXPECT_EQ(r.sharedMaterial(), own);
  Material other("green");
  // Assigning a shared material replaces the private copy, so the next material() call starts
  // again from the new one.
  r.SetSharedMaterial(&other);
  EXPECT_NE(r.material(), own);
}

class MaterialArchiveTest : public gctest::AssetFixture {};

TEST_F(MaterialArchiveTest, MaterialsLoadFromArchivesWithTheirProperties) {
  src.Write("m/road.mat",
            R"({"shader": "tint", "colors": {"_Tint": [1, 0.5, 0.25]}, "floats": {"_Glow": 2}})");
  engine::AssetBundle* ab = engine::AssetBundle::LoadFromFile(Build("m", "m.ab"));
  ASSERT_NE(ab, nullptr);
  // The cast gives null if the archive produced some other kind of asset, which the check below
  // reports before anything is read from it.
  auto* m = dynamic_cast<Material*>(ab->LoadAsset("road.mat"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shader(), "tint");
  // The file lists three colour components, and the missing alpha becomes 1.
  EXPECT_EQ(m->GetColor("_Tint"), (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(m->GetFloat("_Glow"), 2);
}

TEST_F(MaterialArchiveTest, TheBuilderRefusesAMaterialThatIsNoObject) {
  // An array is valid JSON, so parsing alone does not reject it. BuildArchive() is called directly
  // because the fixture's Build() expects success.
  src.Write("bad/x.mat", "[1, 2]");
  EXPECT_NE(gctest::BuildArchive(src.File("bad"), data.File("bad.ab")), 0);
}

// A component whose field names another object of its template.
class RefHolder : public engine::Component {
 public:
  void ReadFields(const engine::FieldReader& r) {
    // The callback may receive null, so `bound` is needed to tell a reference that resolved to
    // nothing from a callback that never ran.
    r.ObjectRef("target", [this](engine::GameObject* go) {
      target = go;
      bound = true;
    });
  }
  // Holds the target without owning it; Get() is the way to see whether there is an object.
  engine::WeakRef<engine::GameObject> target;
  bool bound = false;
};

struct RefCase {
  const char* what;
  const char* field;     // the JSON of the "target" field
  const char* expected;  // name of the object bound; "" for none
  bool bound;
  bool warned;
};

TEST_F(MaterialArchiveTest, TemplateFieldsBindObjectsOfTheSameTemplate) {
  // The template names its component by string, so the type must be registered before the tree is
  // built.
  engine::ComponentRegistry::Instance().Register<RefHolder>("RefHolder");
  // A comes before B in the template, so its reference must resolve even though the target is
  // listed later. A missing path still runs the callback, with null, and logs; a value of the
  // wrong form logs without running it.
  const RefCase cases[] = {
      {"a later sibling's child", R"({"ref": "B/Deep"})", "Deep", true, false},
      {"the root", R"({"ref": ""})", "Root", true, false},
      {"a missing path", R"({"ref": "C"})", "", true, true},
      {"not a reference", R"("B")", "", false, true},
  };
  for (const RefCase& c : cases) {
    // Each case judges warnings by whether the log is empty, so lines from the case before must
    // go.
    engine_log.clear();
    auto tree = nlohmann::json::parse(std::string(R"({"name": "Root", "children": [
        {"name": "A", "components": [{"type": "RefHolder", "fields": {"target": )") +
                                      c.field + R"(}}]},
        {"name": "B", "children": [{"name": "Deep"}]}]})");
    auto& sm = engine::SceneManager::Instance();
    engine::GameObject* root = engine::ObjectTree::Build(tree, sm.ActiveScene(), nullptr, "t");
    // Roots from earlier cases stay in the scene, so the lookup starts from the root just built.
    auto* h = root->transform().Find("A")->gameObject().GetComponent<RefHolder>();
    ASSERT_NE(h, nullptr) << c.what;
    EXPECT_EQ(h->bound, c.bound) << c.what;
    engine::GameObject* t = h->target.Get();
    EXPECT_EQ(t ? t->name() : "", c.expected) << c.what;
    EXPECT_EQ(!engine_log.empty(), c.warned) << c.what;
  }
}

}  // namespace

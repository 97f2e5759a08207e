// The World reader's 3-D model viewer: every figure with a `data-model` gets an interactive view
// of the GLB carried in the page's JSON data script, lit by a room environment, turned with the
// mouse, the keyboard or the buttons. Nothing is fetched: the model is parsed from the page.
import {
  ACESFilmicToneMapping,
  AnimationMixer,
  Box3,
  Clock,
  Color,
  PerspectiveCamera,
  PMREMGenerator,
  Scene,
  SRGBColorSpace,
  Vector3,
  WebGLRenderer,
} from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

function button(label, onPress) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = label;
  b.addEventListener("click", onPress);
  return b;
}

function fit(camera, controls, object) {
  const box = new Box3().setFromObject(object);
  const size = box.getSize(new Vector3()).length() || 1;
  const centre = box.getCenter(new Vector3());
  camera.near = size / 100;
  camera.far = size * 100;
  camera.position.copy(centre).add(new Vector3(size * 0.6, size * 0.4, size * 0.9));
  camera.updateProjectionMatrix();
  controls.target.copy(centre);
  controls.update();
}

function show(figure, model) {
  const labels = model.labels || {};
  const status = document.createElement("p");
  status.className = "reader-model-status";
  status.setAttribute("role", "status");
  status.textContent = labels.loading || "";
  const stage = document.createElement("div");
  stage.className = "reader-model-stage";
  stage.tabIndex = 0;
  stage.setAttribute("role", "img");
  stage.setAttribute("aria-label", labels.controls || "");
  figure.append(stage, status);

  let renderer;
  try {
    renderer = new WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  } catch (error) {
    status.textContent = labels.error || "";
    return;
  }
  const width = Math.max(200, Math.min(figure.clientWidth || 640, 960));
  const height = Math.round(width * 0.6);
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setSize(width, height);
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  stage.append(renderer.domElement);

  const scene = new Scene();
  scene.background = new Color(0xf4f2ed);
  const environment = new PMREMGenerator(renderer);
  scene.environment = environment.fromScene(new RoomEnvironment(), 0.04).texture;
  const camera = new PerspectiveCamera(40, width / height, 0.01, 1000);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  controls.listenToKeyEvents(stage);

  const clock = new Clock();
  let mixer = null;
  let playing = false;
  const tick = () => {
    const delta = clock.getDelta();
    if (mixer && playing) mixer.update(delta);
    controls.update();
    renderer.render(scene, camera);
    requestAnimationFrame(tick);
  };

  new GLTFLoader().parse(
    bytesOf(model.data),
    "",
    (gltf) => {
      scene.add(gltf.scene);
      fit(camera, controls, gltf.scene);
      status.textContent = labels.hint || "";
      const tools = document.createElement("div");
      tools.className = "reader-model-tools";
      const zoom = (factor) => {
        camera.position.sub(controls.target).multiplyScalar(factor).add(controls.target);
        controls.update();
      };
      tools.append(
        button(labels.fit || "", () => fit(camera, controls, gltf.scene)),
        button(labels.zoomIn || "", () => zoom(0.8)),
        button(labels.zoomOut || "", () => zoom(1.25)),
        button(labels.rotate || "", () => {
          controls.autoRotate = !controls.autoRotate;
        }),
      );
      if (gltf.animations.length > 0) {
        mixer = new AnimationMixer(gltf.scene);
        for (const clip of gltf.animations) mixer.clipAction(clip).play();
        const toggle = button(labels.play || "", () => {
          playing = !playing;
          toggle.textContent = playing ? labels.pause || "" : labels.play || "";
        });
        toggle.setAttribute("aria-label", labels.animation || "");
        tools.append(toggle);
      }
      figure.append(tools);
      renderer.render(scene, camera);
      figure.dataset.modelReady = "true";
      requestAnimationFrame(tick);
    },
    () => {
      status.textContent = labels.error || "";
    },
  );
}

function start() {
  const data = document.getElementById("reader-model-data");
  if (!data) return;
  const models = new Map(JSON.parse(data.textContent).map((m) => [m.id, m]));
  for (const figure of document.querySelectorAll("figure[data-model]")) {
    const model = models.get(figure.dataset.model);
    if (model) show(figure, model);
  }
}

if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
